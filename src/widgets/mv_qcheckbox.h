#pragma once
#include <QBrush>
#include <QCheckBox>

// Check box painted as a sliding switch: a rounded track with a round knob that sits left when
// unchecked, in the middle when partially checked and right when checked.
class MV_QCheckBox : public QCheckBox
{
    Q_OBJECT
public:
    MV_QCheckBox(const QString &toolTip, const QString &objectName, const QSize &fixedSize,
                 QWidget *parent, int checkState, bool enabled);

    QBrush spareBrush;
    QBrush *knobBrush = nullptr;
    QBrush *trackBrush = nullptr;
    QBrush checkedKnobBrush;
    QBrush checkedTrackBrush;
    QBrush uncheckedKnobBrush;
    QBrush uncheckedTrackBrush;

public slots:
    void onStateChanged(int state);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};
