#pragma once
// Selection band of the canvas: a translucent gradient inside an outline whose
// colour tells in which direction the band is being drawn.
#include <QLinearGradient>
#include <QPen>
#include <QRubberBand>

class MV_QRubberBand : public QRubberBand
{
    Q_OBJECT
public:
    explicit MV_QRubberBand(QRubberBand::Shape shape, QWidget *parent = nullptr);

    QLinearGradient gradient;
    QPen borderPen;

public slots:
    void setBorderPenColor(QColor color);
    void setGradientColors(QColor startColor, QColor endColor);

protected:
    void paintEvent(QPaintEvent *event) override;
};
