#pragma once
// The canvas view of one document: wheel zoom and pan, hand scrolling with the
// middle button, a selection band whose rule depends on its direction, zoom
// slots, millimetre rulers along the top and left edges and overlay paths.
#include <QCursor>
#include <QGraphicsView>
#include <QLineF>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QVector>

#include "model/scenewalk.h"

class MV_QRubberBand;
class MV_QGraphicsView;

// Watches the view and its viewport for middle-button hand scrolling.
class GraphicsViewEventFilter : public QObject
{
    Q_OBJECT
public:
    explicit GraphicsViewEventFilter(MV_QGraphicsView *view);

    MV_QGraphicsView *view = nullptr;
    QWidget *viewport = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class MV_QGraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit MV_QGraphicsView(QWidget *parent = nullptr);

    MV_QRubberBand *rubberBand = nullptr;
    QList<QLineF> overlayLines;
    QList<QColor> overlayLineColors;
    QPainterPath previewPath;
    QPainterPath highlightPath;
    QPen overlayPen;
    bool areaZoomRequested = false;
    QRect bandRect;
    QCursor viewCursor;
    double tickStepX = 0;
    double tickStepY = 0;
    double viewScaleX = 0;
    double viewScaleY = 0;
    double tickDecimalsX = 0;
    double tickDecimalsY = 0;
    QVector<double> tickPositionsX;
    QVector<double> tickPositionsY;
    QColor rulerColor;
    QRectF horizontalRulerRect;
    QRectF verticalRulerRect;

    void setRulerTheme(const QString &theme);
    void fitRectInView(const QRectF &rect, double margin);
    // What zoomToFit fits the view to: the bounds of all the scene shows.
    QRectF shownBounds() const;
    // The same a slice at a time: false until `deadline` while more is to be looked at (the
    // next call goes on), true with `bounds` once all is. Items that come or go meanwhile
    // have it begin again; an item moved meanwhile may count where it was first seen.
    bool findShownBounds(const QDeadlineTimer &deadline, QRectF &bounds);
    void computeTickStep(const QRectF &visible);
    void computeTickPositions(const QRectF &visible);
    void selectItemsInBand(QMouseEvent *event);

    // Hand scrolling driven by the event filter (middle button).
    bool isHandPanning() const { return handPanning; }
    void beginHandPan(const QPoint &pos);
    void continueHandPan(const QPoint &pos);
    void endHandPan();
    // Shifts the visible area by a distance in scene units.
    void panBy(double dxScene, double dyScene);
    // Scales the view by factor, keeping the scene point under viewportPos in place.
    bool zoomAbout(double factor, const QPoint &viewportPos);
    // While held, changes of the scene's content do not repaint the view, and its paints
    // (pans, zooms and resizes still make them) show the background and the rulers only; the
    // release repaints once. A document being opened grows a slice at a time, and each slice
    // would otherwise repaint all that is shown.
    void holdSceneRepaints(bool hold);
    bool sceneRepaintsHeld() const { return !scrollRepaints.isEmpty(); }

signals:
    void getRulerColor();

public slots:
    void zoomTo();
    void zoomToFit();
    void zoomToSelection();
    void zoomToArea();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    // The part of the scene the canvas shows, all of it.
    QRectF visibleSceneRect() const;
    void updateBandDirectionColor();
    void finishAreaZoom();

    bool handPanning = false;
    QPoint panLastPos;
    // An OpenGL canvas waits for its view's first show (see showEvent).
    bool canvasAwaitsFirstShow = false;
    // While scene repaints are held: the scroll bars repaint the viewport themselves.
    QList<QMetaObject::Connection> scrollRepaints;
    // A search for the shown bounds under way (see findShownBounds).
    SceneWalk shownBoundsWalk;
    QRectF shownBoundsSoFar;
};
