#pragma once
#include <QGroupBox>

class MV_QLabel;
class MV_ToggleButton;

// Title bar of a section of the laser settings panel: the title and the toggle that expands the
// section below it to all its rows.
class TitleGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    TitleGroupBox(const QString &title, QWidget *parent = nullptr);

    MV_QLabel *titleLabel = nullptr;
    MV_ToggleButton *hideBtn = nullptr;
};
