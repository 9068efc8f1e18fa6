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

InfillPropertiesGroupBox::InfillPropertiesGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

OutlinePropertiesGroupBox::OutlinePropertiesGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

PropertiesGroupBox::PropertiesGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    propertiesFileGroupBox = new PropertiesFileGroupBox(this);
    infillTitleGroupBox = new TitleGroupBox("Infill Settings", this);
    infillPropertiesGroupBox = new InfillPropertiesGroupBox(this);
    outlineTitleGroupBox = new TitleGroupBox("Outline Settings", this);
    outlinePropertiesGroupBox = new OutlinePropertiesGroupBox(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(propertiesFileGroupBox);
    layout->addWidget(infillTitleGroupBox);
    layout->addWidget(infillPropertiesGroupBox);
    layout->addWidget(outlineTitleGroupBox);
    layout->addWidget(outlinePropertiesGroupBox);
}

SettingsScrollArea::SettingsScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    propertiesGroupBox = new PropertiesGroupBox(this);
    setWidget(propertiesGroupBox);
    setWidgetResizable(true);
    setFixedHeight(40);
}
