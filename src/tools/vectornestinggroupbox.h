#pragma once
// The floating "Vector Nesting" box: sheet width, height and spacing, OK and Cancel.
#include <QGroupBox>

class MV_QToolButton;
class QLineEdit;

class VectorNestingGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit VectorNestingGroupBox(QWidget *parent = nullptr);
    void buildUi();

    QLineEdit *widthEdit = nullptr;
    QLineEdit *heightEdit = nullptr;
    // Shown for the user; the clearance between parts is a fixed 2 mm.
    QLineEdit *spacingEdit = nullptr;
    MV_QToolButton *okBtn = nullptr;
    MV_QToolButton *cancelBtn = nullptr;

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
};
