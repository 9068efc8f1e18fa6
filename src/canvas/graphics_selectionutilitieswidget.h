/*
 * Declares two nested group boxes: the outer one holds the toggles and the parameter box, the
 * inner one the fields for both axes. Their widgets are public pointers, so other code can read
 * the entered text or connect to the buttons directly.
 */
#pragma once
// Canvas overlay with pattern and distribute toggles for the selected objects and the
// parameter box of a linear pattern.
#include <QGroupBox>

class MV_ToggleButton;
class MV_QCheckBox;
class MV_QPushButton;
class QLineEdit;

class LinearPatternGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit LinearPatternGroupBox(QWidget *parent = nullptr);

    // Set by buildUi() during construction and owned by the box as its children, so code outside
    // must not delete them.
    QLineEdit *xCountEdit = nullptr;
    QLineEdit *yCountEdit = nullptr;
    QLineEdit *xDistanceEdit = nullptr;
    QLineEdit *yDistanceEdit = nullptr;
    QLineEdit *xShiftEdit = nullptr;
    QLineEdit *yShiftEdit = nullptr;
    MV_QCheckBox *xMirrorCB = nullptr;
    MV_QCheckBox *yMirrorCB = nullptr;
    MV_QPushButton *okButton = nullptr;
    MV_QPushButton *cancelButton = nullptr;

private:
    void buildUi();
};

class Graphics_SelectionUtilitiesWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit Graphics_SelectionUtilitiesWidget(QWidget *parent = nullptr);

    MV_ToggleButton *linearPatternBtn = nullptr;
    MV_ToggleButton *circularPatternBtn = nullptr;
    MV_ToggleButton *distributeBtn = nullptr;
    LinearPatternGroupBox *linearPatternGroupBox = nullptr;

private slots:
    void onLinearPatternToggled(bool checked);
    // Being private, this slot is reached from other classes by name, through a string-based
    // connect.
    void setVisibleAllButtons(bool visible);

private:
    void buildUi();
};
