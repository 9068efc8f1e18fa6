#pragma once
#include <QGroupBox>
#include <QScrollArea>

class QLabel;
class TitleGroupBox;

// Preset name and preset list of the laser settings panel.
class PropertiesFileGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit PropertiesFileGroupBox(QWidget *parent = nullptr);

    QLabel *propertiesLabel = nullptr;
};

// The engraving (fill) settings of the selected objects.
class InfillPropertiesGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit InfillPropertiesGroupBox(QWidget *parent = nullptr);
};

// The cutting (outline) settings of the selected objects.
class OutlinePropertiesGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit OutlinePropertiesGroupBox(QWidget *parent = nullptr);
};

// The laser settings panel: the preset box over the infill section (title header and settings)
// and the outline section.
class PropertiesGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit PropertiesGroupBox(QWidget *parent = nullptr);

    PropertiesFileGroupBox *propertiesFileGroupBox = nullptr;
    TitleGroupBox *infillTitleGroupBox = nullptr;
    InfillPropertiesGroupBox *infillPropertiesGroupBox = nullptr;
    TitleGroupBox *outlineTitleGroupBox = nullptr;
    OutlinePropertiesGroupBox *outlinePropertiesGroupBox = nullptr;
};

// Scroll area that holds the laser settings panel; 40 px high until a selection sizes it.
class SettingsScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit SettingsScrollArea(QWidget *parent = nullptr);

    PropertiesGroupBox *propertiesGroupBox = nullptr;
};
