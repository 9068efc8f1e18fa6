#include "settings/settingsscrollarea.h"

#include "widgets/titlegroupbox.h"

#include <QLabel>
#include <QVBoxLayout>

PropertiesFileGroupBox::PropertiesFileGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    propertiesLabel = new QLabel("Properties", this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(propertiesLabel);
}

PropertiesGroupBox::PropertiesGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    propertiesFileGroupBox = new PropertiesFileGroupBox(this);
    infillTitleGroupBox = new TitleGroupBox("Infill Settings", this);
    outlineTitleGroupBox = new TitleGroupBox("Outline Settings", this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(propertiesFileGroupBox);
    layout->addWidget(infillTitleGroupBox);
    layout->addWidget(outlineTitleGroupBox);
}

SettingsScrollArea::SettingsScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    propertiesGroupBox = new PropertiesGroupBox(this);
    setWidget(propertiesGroupBox);
    setWidgetResizable(true);
    setFixedHeight(40);
}
