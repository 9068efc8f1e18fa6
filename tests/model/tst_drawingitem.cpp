/*
 * Checks how a drawing item takes its pens, brushes, shape kind, thumbnails and progress marks
 * from its path and plot mode. Tests with a `_data` partner run once per row: the partner fills
 * the columns, QFETCH reads the inputs, and QTEST compares a result with the column it names.
 * Styles are compared as short texts made by the helpers at the top, which also build the
 * polylines for the shape tests. Items are built on the stack without a scene, so selection and
 * painting are driven directly. The one shared state is the global themeItemColor, which a test
 * that changes it has to put back.
 */
#include "modelfixture.h"
#include "testregistry.h"

#include "model/mv_drawingitem.h"
#include "model/mv_graphicsshapeitems.h"
#include "model/themeitemcolor.h"

#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QTest>
#include <QtMath>

namespace {

// addPolygon adds no closing line, so the path is closed only when the last point repeats the
// first. The callers here pass such points.
QPainterPath closedPolyline(const QPolygonF &points)
{
    QPainterPath p;
    p.addPolygon(points);
    return p;
}

// Returns n + 1 points, the first one repeated to close the outline, starting at (r, 0). Six
// corners with r = 10 give seven entries and sides of length 10. n must be at least 1, as first()
// needs an entry.
QPolygonF regularCorners(int n, qreal r)
{
    QPolygonF corners;
    for (int i = 0; i < n; ++i)
        corners << QPointF(r * qCos(2 * M_PI * i / n), r * qSin(2 * M_PI * i / n));
    corners << corners.first();
    return corners;
}

// NoPen is tested first because such a pen still has a colour and a width, which would otherwise
// show up in the text. width() is the integer width.
QString penText(const QPen &pen)
{
    if (pen.style() == Qt::NoPen)
        return QStringLiteral("none");
    return QStringLiteral("%1 w%2").arg(pen.color().name()).arg(pen.width());
}

QString brushText(const QBrush &brush)
{
    return brush.style() == Qt::NoBrush ? QStringLiteral("none") : brush.color().name();
}

} // namespace

// Lets QPainterPath be the type of a test data column, as classifiesShapes needs.
Q_DECLARE_METATYPE(QPainterPath)

class TestDrawingItem : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    // Mode 1 fills without a pen, 2 draws a pen without a brush, 3 does both. The two pen colours
    // change places between modes 2 and 3, and the width goes from 1 to 2. A hole differs only in
    // its brush, which has the theme colour whether selected or not.
    void stylesFollowThePlotMode_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("isHole");
        QTest::addColumn<QString>("normalPen");
        QTest::addColumn<QString>("selectedPen");
        QTest::addColumn<QString>("normalBrush");
        QTest::addColumn<QString>("selectedBrush");
        // themeItemColor is rgb(13,12,12) at start.
        QTest::newRow("fill") << 1 << 0 << "none" << "none" << "#3cc8d7" << "#00ff7f";
        QTest::newRow("outline") << 2 << 0 << "#f54b4b w1" << "#006a09 w1" << "none" << "none";
        QTest::newRow("both") << 3 << 0 << "#006a09 w2" << "#f54b4b w2" << "#3cc8d7" << "#00ff7f";
        QTest::newRow("hole fill") << 1 << 1 << "none" << "none" << "#0d0c0c" << "#0d0c0c";
        QTest::newRow("hole outline") << 2 << 1 << "#f54b4b w1" << "#006a09 w1" << "none" << "none";
        QTest::newRow("hole both") << 3 << 1 << "#006a09 w2" << "#f54b4b w2" << "#0d0c0c" << "#0d0c0c";
        // The item is built in mode 1. Mode 7 is stored in plotMode, but the pens and brushes stay
        // those of the fill.
        QTest::newRow("unknown mode keeps the fill style") << 7 << 0 << "none" << "none" << "#3cc8d7" << "#00ff7f";
    }

    void stylesFollowThePlotMode()
    {
        QFETCH(int, mode);
        QFETCH(int, isHole);
        MV_DrawingItem item(modeltest::rectPath(0, 0, 10, 10), "r", QTransform(), isHole);
        item.setPlotMode(mode);
        QCOMPARE(item.plotMode, mode);
        QTEST(penText(item.normalPen), "normalPen");
        QTEST(penText(item.selectedPen), "selectedPen");
        QTEST(brushText(item.normalBrush), "normalBrush");
        QTEST(brushText(item.selectedBrush), "selectedBrush");
        // Cosmetic pens keep their width on screen at any zoom. The fill mode has no pen, so its
        // rows skip these checks.
        for (const QPen &pen : {item.normalPen, item.selectedPen}) {
            if (pen.style() != Qt::NoPen) {
                QVERIFY(pen.isCosmetic());
                QCOMPARE(pen.capStyle(), Qt::SquareCap);
                QCOMPARE(pen.joinStyle(), Qt::BevelJoin);
            }
        }
    }

    // The colour is copied into the brush when the item is styled, so changing the global later
    // leaves existing holes alone. setPlotMode styles again even when the mode is the one already
    // set, which is how a hole picks up a new theme colour.
    void holesTakeTheThemeColourWhenStyled()
    {
        const QColor saved = themeItemColor;
        themeItemColor = Qt::white;
        MV_DrawingItem hole(modeltest::rectPath(0, 0, 10, 10), "h", QTransform(), 1);
        QCOMPARE(hole.normalBrush.color(), QColor(Qt::white));
        themeItemColor = saved;
        QCOMPARE(hole.normalBrush.color(), QColor(Qt::white));
        hole.setPlotMode(1);
        QCOMPARE(hole.normalBrush.color(), saved);
    }

    void classifiesShapes_data()
    {
        QTest::addColumn<QPainterPath>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind");
        QPainterPath line;
        line.moveTo(0, 0);
        line.lineTo(10, 5);
        QTest::newRow("two-point line") << line << "Line" << 1;
        QTest::newRow("rectangle") << modeltest::rectPath(0, 0, 10, 5) << "Rectangle" << 3;
        QTest::newRow("rectangle, other order of sides")
            << closedPolyline(QPolygonF({{0, 0}, {0, 5}, {10, 5}, {10, 0}, {0, 0}})) << "Rectangle" << 3;
        QTest::newRow("closed quad that is no rectangle")
            << closedPolyline(QPolygonF({{0, 0}, {10, 1}, {10, 5}, {0, 5}, {0, 0}})) << "Unknown Type" << 0;
        QTest::newRow("regular hexagon") << closedPolyline(regularCorners(6, 10)) << "Polygon" << 4;
        // regularCorners(5, 10) gives six entries, one fewer than the closed hexagon. Its name
        // differs from that of the open polyline, yet both have kind 0, so the kind alone can't
        // tell them apart.
        QTest::newRow("closed pentagon of six entries") << closedPolyline(regularCorners(5, 10)) << "No Type" << 0;
        QTest::newRow("open polyline")
            << [] { QPainterPath p; p.moveTo(0, 0); p.lineTo(5, 0); p.lineTo(5, 5); return p; }()
            << "Unknown Type" << 0;
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, 10, 10));
        QTest::newRow("circle") << circle << "Circle" << 2;
        QTest::newRow("empty path") << QPainterPath() << "Unknown Type" << 0;
    }

    void classifiesShapes()
    {
        QFETCH(QPainterPath, path);
        QFETCH(int, kind);
        QTEST(MV_DrawingItem::shapeKindName(path), "name");
        MV_DrawingItem item(path, "shape", QTransform());
        QCOMPARE(item.shapeKind, kind);
    }

    // An edge 0.02 longer than the others stops the hexagon being a Polygon; one 0.009 longer
    // doesn't. The side is 10, so edge 1-2 becomes 10.02, then 10.009. Corners 0 and 1 stay put,
    // so edge 5-0 also grows, by about half as much.
    void hexagonEdgesAgreeWithinAHundredth()
    {
        QPolygonF corners = regularCorners(6, 10);
        const qreal side = QLineF(corners[0], corners[1]).length();
        // Move corner 2 outwards along edge 1-2 so that this edge alone grows.
        const QLineF edge(corners[1], corners[2]);
        QLineF grown = edge;
        grown.setLength(side + 0.02);
        QPolygonF longer = corners;
        // Shift corners 2.. along the edge direction keeps edges 2-3.. unchanged.
        const QPointF shift = grown.p2() - edge.p2();
        // The last entry repeats corner 0 and must not move, or the outline would no longer be
        // closed.
        for (int i = 2; i < longer.size() - 1; ++i)
            longer[i] += shift;
        QCOMPARE(MV_DrawingItem::shapeKindName(closedPolyline(corners)), QStringLiteral("Polygon"));
        QCOMPARE(MV_DrawingItem::shapeKindName(closedPolyline(longer)), QStringLiteral("No Type"));
        // setLength measures from corner 1, so this replaces the earlier length and doesn't add to
        // it.
        grown.setLength(side + 0.009);
        QPolygonF close = corners;
        for (int i = 2; i < close.size() - 1; ++i)
            close[i] += grown.p2() - edge.p2();
        QCOMPARE(MV_DrawingItem::shapeKindName(closedPolyline(close)), QStringLiteral("Polygon"));
    }

    // In outline mode the middle, 10 from every side, is no hit, while a point 1 inside the left
    // side is. The bounding rectangle stays that of the path, without a margin for the pen.
    void outlineModeIsHitOnlyNearThePath()
    {
        MV_DrawingItem item(modeltest::rectPath(0, 0, 20, 20), "r", QTransform());
        QVERIFY(item.shape().contains(QPointF(10, 10)));
        item.setPlotMode(2);
        QVERIFY(!item.shape().contains(QPointF(10, 10)));
        QVERIFY(item.shape().contains(QPointF(1, 10)));
        QCOMPARE(item.boundingRect(), QRectF(0, 0, 20, 20));
        item.setPlotMode(3);
        QVERIFY(item.shape().contains(QPointF(10, 10)));
    }

    // The kind is settled at construction: a circle given a rectangle as its path stays kind 2.
    // The bounding rectangle and the thumbnail do follow the new path, 50 x 25 being scaled by 0.8
    // to 40 x 20.
    void setPathKeepsTheShapeKind()
    {
        QPainterPath circle;
        circle.addEllipse(QRectF(0, 0, 10, 10));
        MV_DrawingItem item(circle, "c", QTransform());
        QCOMPARE(item.shapeKind, 2);
        // The rectangle is kept between paths, and made again for a new one.
        QCOMPARE(item.boundingRect(), QRectF(0, 0, 10, 10));
        item.setPath(modeltest::rectPath(0, 0, 50, 25));
        QCOMPARE(item.shapeKind, 2);
        QCOMPARE(item.boundingRect(), QRectF(0, 0, 50, 25));
        QCOMPARE(item.thumbnail().size(), QSize(40, 20));
    }

    void newObjectsStartPlain()
    {
        MV_DrawingItem full(modeltest::rectPath(0, 0, 5, 5), "full", QTransform::fromTranslate(3, 4));
        QCOMPARE(full.plotMode, 1);
        QCOMPARE(full.plotProperties, defaultPlotProperties);
        QVERIFY(full.infillCommands.isEmpty() && full.outlineCommands.isEmpty());
        QVERIFY(full.infillProgressMarks.isEmpty() && full.outlinePoints.isEmpty());
        QVERIFY(full.treeItem);
        QCOMPARE(full.treeItem->plotObject, &full);
        QVERIFY(full.treeItem->flags() & Qt::ItemIsEditable);
        QVERIFY(!(full.treeItem->flags() & Qt::ItemIsDropEnabled));
        QCOMPARE(full.initialTransform(), QTransform::fromTranslate(3, 4));
        QVERIFY(full.flags() & QGraphicsItem::ItemIsSelectable);
        QVERIFY(!(full.flags() & QGraphicsItem::ItemIsMovable));

        // Built without a path, an item gets no tree item, so code reaching for treeItem has to
        // allow for null.
        MV_DrawingItem empty;
        QCOMPARE(empty.plotMode, 1);
        QVERIFY(!empty.treeItem);
        QVERIFY(empty.thumbnail().isNull());
        QCOMPARE(empty.shapeKind, 0);
        QCOMPARE(empty.plotProperties, defaultPlotProperties);
    }

    // The longer side is limited to 40 plain, 42 selected and 44 under the pointer; smaller sizes
    // are only rounded. 41.4 x 10 becomes 41 x 10, which fits 42 and 44, but at 40 the height of
    // about 9.7 is cut to 9. Scaling never takes a side below 1: 121 x 1 gives 40 x 1.
    void thumbnailsAreScaledDownOnly_data()
    {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<QSize>("plain");
        QTest::addColumn<QSize>("selected");
        QTest::addColumn<QSize>("hover");
        QTest::newRow("30 x 20") << QSizeF(30, 20) << QSize(30, 20) << QSize(30, 20) << QSize(30, 20);
        QTest::newRow("100 x 50") << QSizeF(100, 50) << QSize(40, 20) << QSize(42, 21) << QSize(44, 22);
        QTest::newRow("41.4 x 10") << QSizeF(41.4, 10) << QSize(40, 9) << QSize(41, 10) << QSize(41, 10);
        QTest::newRow("rounded halves") << QSizeF(2.5, 3.5) << QSize(3, 4) << QSize(3, 4) << QSize(3, 4);
        QTest::newRow("long and thin") << QSizeF(121, 1) << QSize(40, 1) << QSize(42, 1) << QSize(44, 1);
    }

    void thumbnailsAreScaledDownOnly()
    {
        QFETCH(QSizeF, size);
        MV_DrawingItem item(modeltest::rectPath(0, 0, size.width(), size.height()), "r", QTransform());
        QTEST(item.thumbnail().size(), "plain");
        QTEST(item.selectedThumbnail().size(), "selected");
        QTEST(item.hoverThumbnail().size(), "hover");
    }

    // A width of 0.4 rounds to 0, which leaves no picture however tall the item is.
    void tinyObjectsHaveNoThumbnail()
    {
        MV_DrawingItem item(modeltest::rectPath(0, 0, 0.4, 30), "thin", QTransform());
        QVERIFY(item.thumbnail().isNull());
        QVERIFY(item.hoverThumbnail().isNull());
    }

    void thumbnailShowsTheUnselectedLook()
    {
        MV_DrawingItem item(modeltest::rectPath(0, 0, 20, 20), "r", QTransform());
        // Selected before the thumbnails are made again, so a thumbnail that followed the
        // selection would show the other brush.
        item.setSelected(true);
        item.updateThumbnails();
        const QImage image = item.thumbnail().toImage();
        QCOMPARE(QColor(image.pixel(10, 10)), QColor(60, 200, 215));
    }

    // The item itself is never selected: paint goes by the state in the option.
    void paintUsesTheSelectedStyleWhenSelected()
    {
        MV_DrawingItem item(modeltest::rectPath(0, 0, 10, 10), "r", QTransform());
        QImage image(10, 10, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionGraphicsItem option;
        option.state |= QStyle::State_Selected;
        item.paint(&painter, &option, nullptr);
        painter.end();
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(0, 255, 127));
    }

    // Fill progress gives a band as wide as the item, moved by its transform. Index 1 gives height
    // 4, the value of that mark; the last index gives the full height 10, not its mark 6.
    void progressBandAndPath()
    {
        MV_DrawingItem item(modeltest::rectPath(0, 0, 20, 10), "r", QTransform::fromTranslate(5, 5));
        item.infillProgressMarks = {2, 4, 6};
        item.onFillProgress(1, 40);
        QCOMPARE(item.progressRect(), QRectF(5, 5, 20, 4));
        QCOMPARE(item.progressValue(), 40);
        item.onFillProgress(2, 40);
        QCOMPARE(item.progressRect(), QRectF(5, 5, 20, 10));

        // (0,0) starts a new subpath at the next point; a trailing (0,0) is skipped.
        item.outlinePoints = {{1, 1}, {2, 2}, {0, 0}, {5, 5}, {6, 6}, {0, 0}};
        // 100 is past the six points and simply takes them all. Unlike the band, the points are
        // not moved by the transform.
        item.onOutlineProgress(100, 90);
        QCOMPARE(item.progressValue(), 90);
        QCOMPARE(item.progressPath().currentPosition(), QPointF(6, 6));
        QCOMPARE(item.progressPath().toSubpathPolygons().size(), 2);
        // A lower value afterwards gives a shorter path, so the result depends on the latest call
        // and doesn't build up.
        item.onOutlineProgress(2, 90);
        QCOMPARE(item.progressPath().currentPosition(), QPointF(2, 2));
    }

    // The hexagon has seven elements, its six corners and the closing one, starting at angle 0: 10
    // + 5 = 15. It has to be closed and even-sided to be classified as a Polygon.
    void drawingToolPathsAreBuiltFromTheirParameters()
    {
        const QPainterPath hexagon = MV_GraphicsPolygonItem::regularPolygonPath(QPointF(10, 10), 5, 6);
        QCOMPARE(hexagon.elementCount(), 7);
        QCOMPARE(QPointF(hexagon.elementAt(0)), QPointF(15, 10));
        QCOMPARE(MV_DrawingItem::shapeKindName(hexagon), QStringLiteral("Polygon"));
        MV_GraphicsRectItem rect;
        rect.rect = QRectF(1, 2, 3, 4);
        QCOMPARE(rect.buildPath().boundingRect(), QRectF(1, 2, 3, 4));
        MV_GraphicsCircleItem circle;
        circle.center = QPointF(5, 5);
        circle.xRadius = circle.yRadius = 2;
        QCOMPARE(circle.buildPath().boundingRect(), QRectF(3, 3, 4, 4));
        QCOMPARE(circle.type(), 65542);
    }
};

VT_REGISTER_TEST(TestDrawingItem);
#include "tst_drawingitem.moc"
