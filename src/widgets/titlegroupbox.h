#pragma once
#include <QGroupBox>

// Titled section box of the settings panels.
class TitleGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;
};
