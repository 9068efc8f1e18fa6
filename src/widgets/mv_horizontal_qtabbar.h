#pragma once
#include <QSize>
#include <QTabBar>

// Tab bar whose tabs all have one size and whose texts are drawn right-aligned.
class MV_Horizontal_QTabBar : public QTabBar
{
    Q_OBJECT
public:
    MV_Horizontal_QTabBar(const QSize &tabSize, QWidget *parent);

    QSize tabSize;

protected:
    void paintEvent(QPaintEvent *event) override;
    QSize tabSizeHint(int index) const override;
};
