#pragma once
// The floating "Vector offset" box: corner choice, distance slider and field, OK and Cancel.
#include <QGroupBox>

class MV_QLabel;
class MV_QSlider;
class MV_QToolButton;
class QButtonGroup;
class QLineEdit;
class QRadioButton;

class VectorOffsetGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit VectorOffsetGroupBox(QWidget *parent = nullptr);
    void buildUi();

    // The distance in millimetres as typed (text that is no number gives 0).
    float offsetValue() const;
    // The checked corner: 0 square, 1 round, 2 miter (the clipping library's join types).
    int joinType() const;

    MV_QSlider *slider = nullptr;
    MV_QLabel *valueLabel = nullptr;
    QLineEdit *valueEdit = nullptr;
    QRadioButton *squareRadio = nullptr;
    QRadioButton *roundRadio = nullptr;
    QRadioButton *miterRadio = nullptr;
    QButtonGroup *joinGroup = nullptr;
    MV_QToolButton *okBtn = nullptr;
    MV_QToolButton *cancelBtn = nullptr;

signals:
    void closeRequested();
    void updateOffsetSignal();

private slots:
    void vectorOffsetSliderFn(int currentValue);
    void vectorOffsetValueFn();

protected:
    void closeEvent(QCloseEvent *event) override;
};
