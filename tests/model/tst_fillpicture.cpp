// A filled path that a view cannot fill within a frame (thousands of edges crossing one another)
// is filled off the GUI thread for the view as it is and shown from that picture: the pixels
// the view gives filling it straight. Meanwhile the view shows its outline, or its last picture.
// What filling a path costs is estimated from how its edges lie across rows and cross each other.
#include "canvasfixture.h"
#include "modelfixture.h"
#include "crossingbundle.h"
#include "testregistry.h"

#include "model/fillcost.h"
#include "model/fillpicture.h"
#include "model/itemfactory.h"
#include "model/metatypes.h"
#include "model/mv_groupitem.h"
#include "model/themeitemcolor.h"

#include <QLineF>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>
#include <QVector>

#include <algorithm>
#include <numeric>

using modeltest::Canvas;
using modeltest::FillBudget;
using modeltest::HeldWorkers;
using modeltest::unlike;

namespace {

// `count` thin triangles crossing one another, `height` mm tall, their far ends `farWidth` wide.
QPainterPath crossingTriangles(int count, double height, double farWidth, quint32 seed = 85)
{
    return vt::crossingTriangles(count, height / count, height / 5 / count, farWidth, QPointF(), seed);
}

// A closed path of `count` random lines across a square of `side` mm.
QPainterPath scribble(int count, double side, quint32 seed)
{
    QRandomGenerator random(seed);
    auto at = [&] { return QPointF(random.bounded(side), random.bounded(side)); };
    QPainterPath path(at());
    for (int i = 0; i < count; ++i)
        path.lineTo(at());
    path.closeSubpath();
    return path;
}

// The edges a fill of the path has (each sub-path closed), and how many times they cross, one
// pair at a time.
QVector<QLineF> edgesOf(const QPainterPath &path)
{
    QVector<QLineF> edges;
    QPointF start, last;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.type == QPainterPath::MoveToElement) {
            if (i > 0 && last != start)
                edges << QLineF(last, start);
            start = p;
        } else {
            edges << QLineF(last, p);
        }
        last = p;
    }
    if (last != start)
        edges << QLineF(last, start);
    return edges;
}

qint64 crossingsOneByOne(const QPainterPath &path)
{
    const QVector<QLineF> edges = edgesOf(path);
    qint64 crossings = 0;
    for (int i = 0; i < edges.size(); ++i) {
        for (int j = i + 1; j < edges.size(); ++j) {
            QPointF at;
            // Neighbours meet at their shared end, which is no crossing.
            if (edges[i].intersects(edges[j], &at) == QLineF::BoundedIntersection && at != edges[i].p1()
                && at != edges[i].p2())
                ++crossings;
        }
    }
    return crossings;
}

} // namespace

class TestFillCost : public QObject
{
    Q_OBJECT
private slots:
    // The times edges cross, estimated between rows, against a count of every pair of edges.
    void crossingsAreThoseOfTheEdges_data()
    {
        QTest::addColumn<QPainterPath>("path");
        QTest::newRow("a rectangle") << modeltest::rectPath(3, 4, 50, 20);
        QPainterPath star(QPointF(50, 10));
        for (int i = 1; i < 5; ++i)
            star.lineTo(50 + 40 * std::sin(i * 4 * M_PI / 5), 50 - 40 * std::cos(i * 4 * M_PI / 5));
        star.closeSubpath();
        QTest::newRow("a five-pointed star") << star;
        for (quint32 seed = 1; seed <= 3; ++seed)
            QTest::newRow(qPrintable(QStringLiteral("a scribble %1").arg(seed))) << scribble(120, 100, seed);
        QTest::newRow("a bundle of thin triangles") << crossingTriangles(200, 100, 0.02);
    }
    void crossingsAreThoseOfTheEdges()
    {
        QFETCH(QPainterPath, path);
        const double counted = double(crossingsOneByOne(path));
        const double estimated = FillCost(path).edgeCrossings();
        if (counted < 50) {
            QVERIFY2(estimated <= counted * 2, qPrintable(QStringLiteral("%1 of %2").arg(estimated).arg(counted)));
            return;
        }
        QVERIFY2(estimated >= counted * 0.6 && estimated <= counted * 1.4,
                 qPrintable(QStringLiteral("%1 estimated, %2 counted").arg(estimated).arg(counted)));
    }

    // Every edge's length across and along the rows is shared out among the bands whole.
    void theBandsHoldEveryEdgeWhole()
    {
        for (quint32 seed = 1; seed <= 5; ++seed) {
            QRandomGenerator random(seed);
            QPainterPath path = scribble(60, 80, seed);
            path.addRect(10, 10, 30, 0);
            path.addRect(0, 20, 0, 30);
            double dx = 0, dy = 0;
            for (const QLineF &edge : edgesOf(path)) {
                dx += qAbs(edge.dx());
                dy += qAbs(edge.dy());
            }
            const FillCost cost(path);
            double rowsAcross = 0, rowsAlong = 0, columnsAcross = 0, columnsAlong = 0;
            for (const FillCost::Band &band : cost.rowBands()) {
                rowsAcross += band.across;
                rowsAlong += band.along;
            }
            for (const FillCost::Band &band : cost.columnBands()) {
                columnsAcross += band.across;
                columnsAlong += band.along;
            }
            QVERIFY(qAbs(rowsAcross - dx) <= 1e-3 * dx && qAbs(rowsAlong - dy) <= 1e-3 * dy);
            QVERIFY(qAbs(columnsAcross - dy) <= 1e-3 * dy && qAbs(columnsAlong - dx) <= 1e-3 * dx);
        }
    }

    // A bundle of edges crossing one another all along costs either engine more than a frame
    // at the canvas's scale; a path of about as many elements whose edges keep apart (a long
    // staircase) costs neither one a frame.
    void crossingEdgesCostMoreThanAFrame_data()
    {
        QTest::addColumn<QPainterPath>("path");
        QTest::addColumn<bool>("costly");
        QTest::newRow("3,000 thin triangles crossing") << crossingTriangles(3000, 600, 0.02) << true;
        QPainterPath stairs(QPointF(0, 0));
        for (int i = 1; i <= 5000; ++i) {
            stairs.lineTo(i * 0.02, (i - 1) * 0.12);
            stairs.lineTo(i * 0.02, i * 0.12);
        }
        stairs.lineTo(0, 600);
        stairs.closeSubpath();
        QTest::newRow("a staircase of 10,000 elements") << stairs << false;
    }
    void crossingEdgesCostMoreThanAFrame()
    {
        QFETCH(QPainterPath, path);
        QFETCH(bool, costly);
        const QRect canvas(0, 0, 1400, 900);
        const QRectF bounds = path.controlPointRect();
        const double scale = qMin(canvas.width() / bounds.width(), canvas.height() / bounds.height());
        const QTransform fitted = QTransform::fromTranslate(-bounds.left(), -bounds.top()) * QTransform::fromScale(scale, scale);
        const FillCost cost(path);
        for (const grouppicture::Engine engine : {grouppicture::Engine::Raster, grouppicture::Engine::OpenGL}) {
            const double microseconds = cost.cost(engine, fitted, canvas);
            QVERIFY2((microseconds > fillpicture::budget()) == costly,
                     qPrintable(QStringLiteral("engine %1: %2 us").arg(int(engine)).arg(microseconds)));
            QVERIFY(microseconds <= FillCost::most(engine, path.elementCount(), bounds, fitted, canvas));
        }
    }
};

VT_REGISTER_TEST(TestFillCost);

namespace {

// A small bundle of crossing triangles, filled, in the canvas's document: on its own, or as the
// one drawing of a group as an import brings it.
MV_DrawingItem *addBundle(Canvas &canvas, bool inAGroup, int mode = PlotFill)
{
    auto *drawing = new MV_DrawingItem(crossingTriangles(60, 100, 1.5), "bundle", QTransform());
    if (!inAGroup) {
        drawing->setPlotMode(mode);
        canvas.doc.scene->addPlotObject(drawing);
        return drawing;
    }
    MV_GroupItem *group = createGroupFromPaths({drawing->path()}, "bundle.svg", QTransform());
    delete drawing;
    group->setPlotMode(mode);
    canvas.doc.scene->addPlotObject(group);
    return static_cast<MV_DrawingItem *>(group->allChildren.first());
}

} // namespace

class TestFillPicture : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }
    void cleanup() { QVERIFY(QTest::qWaitFor([] { return grouppicture::rendersInFlight() == 0; }, 20000)); }

    // The picture laid on the view gives the pixels filling the path straight gives, but for
    // blending noise: the same place, colour and fill rule.
    void theFillFromItsPictureIsTheFillDrawnStraight_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<bool>("cutByTheView");
        QTest::newRow("a drawing") << "" << false;
        QTest::newRow("the drawing of a group") << "group" << false;
        QTest::newRow("fill and outline") << "both" << false;
        QTest::newRow("selected after its picture was made") << "select" << false;
        QTest::newRow("a hole") << "hole" << false;
        QTest::newRow("the winding rule") << "winding" << false;
        QTest::newRow("zoomed in on a part") << "zoom" << true;
        QTest::newRow("turned and stretched") << "turn" << false;
    }
    void theFillFromItsPictureIsTheFillDrawnStraight()
    {
        QFETCH(QString, setting);
        QFETCH(bool, cutByTheView);
        const FillBudget costly(0);
        Canvas canvas;
        MV_DrawingItem *drawing = addBundle(canvas, setting == "group", setting == "both" ? PlotFillAndOutline : PlotFill);
        if (setting == "hole") {
            drawing->isHole = 1;
            drawing->applyPlotModeStyle();
        } else if (setting == "winding") {
            QPainterPath path = drawing->path();
            path.setFillRule(Qt::WindingFill);
            drawing->setPath(path);
        } else if (setting == "zoom") {
            canvas.view.fitInView(QRectF(40, 5, 30, 30), Qt::KeepAspectRatio);
        } else if (setting == "turn") {
            drawing->setTransform(QTransform().translate(20, 0).rotate(25).scale(0.8, 0.9));
        } else if (setting == "select") {
            canvas.settledPicture();
            QVERIFY(drawing->drewFillPicture());
            canvas.doc.scene->selectItems({drawing});
        }
        const QImage shown = canvas.settledPicture();
        QVERIFY(drawing->drewFillPicture());
        const QImage straight = canvas.pictureDrawnStraight();
        QVERIFY(!drawing->drewFillPicture());
        QCOMPARE(unlike(shown, straight, cutByTheView), QString());
        if (setting == "winding") {
            // Where two triangles overlap the winding rule fills and the even-odd rule does not.
            QPainterPath evenOdd = drawing->path();
            evenOdd.setFillRule(Qt::OddEvenFill);
            drawing->setPath(evenOdd);
            QVERIFY(!unlike(canvas.settledPicture(), shown, false).isEmpty());
        }
    }

    // Until its picture is ready the view shows the path's outline in the fill's colour; then
    // the fill.
    void theOutlineShowsUntilThePictureIsReady()
    {
        const FillBudget costly(0);
        Canvas canvas;
        MV_DrawingItem *drawing = addBundle(canvas, true);
        HeldWorkers held(fillpicture::workers());
        const QImage meanwhile = canvas.picture();
        QVERIFY(!drawing->drewFillPicture());
        const QImage straight = canvas.pictureDrawnStraight();
        drawing->setVisible(false);
        const QImage without = canvas.picture();
        drawing->setVisible(true);
        // Where the fill covers its pixels whole the outline leaves most of them as they were;
        // what shows is in the fill's colour.
        const QColor fill = drawing->normalBrush.color();
        int filled = 0, filledMeanwhile = 0, drawn = 0, drawnInTheFillsColour = 0;
        for (int y = 0; y < straight.height(); ++y) {
            for (int x = 0; x < straight.width(); ++x) {
                if (straight.pixelColor(x, y) == fill) {
                    ++filled;
                    filledMeanwhile += meanwhile.pixelColor(x, y) == fill;
                }
                if (meanwhile.pixel(x, y) != without.pixel(x, y)) {
                    ++drawn;
                    const QColor shown = meanwhile.pixelColor(x, y);
                    drawnInTheFillsColour += qAbs(shown.hue() - fill.hue()) <= 12;
                }
            }
        }
        QVERIFY2(filled > 500 && filledMeanwhile * 4 < filled, qPrintable(QStringLiteral("%1 of %2").arg(filledMeanwhile).arg(filled)));
        QVERIFY2(drawn > 200 && drawnInTheFillsColour * 10 >= drawn * 9,
                 qPrintable(QStringLiteral("%1 of %2").arg(drawnInTheFillsColour).arg(drawn)));
        held.letGo();
        QCOMPARE(unlike(canvas.settledPicture(), straight, false), QString());
        QVERIFY(drawing->drewFillPicture());
    }

    // After a zoom the view shows the last picture, scaled, and not the outline; the work for a
    // view as it no longer is stops, and only the picture for the view as it is lands.
    void workForAViewThatChangedIsDropped()
    {
        const FillBudget costly(0);
        Canvas canvas;
        MV_DrawingItem *drawing = addBundle(canvas, false);
        canvas.settledPicture();
        QVERIFY(drawing->drewFillPicture());
        {
            HeldWorkers held(fillpicture::workers());
            canvas.view.scale(1.15, 1.15);
            const QImage scaled = canvas.picture();
            QVERIFY(!drawing->drewFillPicture());
            QCOMPARE(grouppicture::rendersInFlight(), 1);
            // The last picture, not the outline: where the fill covers pixels whole, most of them
            // show about its colour, stretched.
            const QImage straight = canvas.pictureDrawnStraight();
            const QColor fill = drawing->normalBrush.color();
            int solid = 0, shown = 0;
            for (int y = 0; y < straight.height(); ++y) {
                for (int x = 0; x < straight.width(); ++x) {
                    if (straight.pixelColor(x, y) != fill)
                        continue;
                    ++solid;
                    const QColor c = scaled.pixelColor(x, y);
                    shown += qAbs(c.red() - fill.red()) + qAbs(c.green() - fill.green()) + qAbs(c.blue() - fill.blue()) <= 60;
                }
            }
            QVERIFY2(solid > 500 && shown * 2 > solid, qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(solid)));
            canvas.view.scale(1.15, 1.15);
            canvas.picture();
            // The first zoom's picture is no longer waited for.
            QCOMPARE(grouppicture::rendersInFlight(), 1);
        }
        QCOMPARE(unlike(canvas.settledPicture(), canvas.pictureDrawnStraight(), false), QString());
        QVERIFY(drawing->drewFillPicture());
    }

    // A path changed while its picture is made shows as it now is; a drawing freed meanwhile
    // leaves nothing behind.
    void aDrawingChangedOrGoneWhileItsPictureIsMade_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a new path") << "path";
        QTest::newRow("freed") << "free";
    }
    void aDrawingChangedOrGoneWhileItsPictureIsMade()
    {
        QFETCH(QString, change);
        const FillBudget costly(0);
        Canvas canvas;
        MV_DrawingItem *drawing = addBundle(canvas, false);
        {
            HeldWorkers held(fillpicture::workers());
            canvas.picture();
            QCOMPARE(grouppicture::rendersInFlight(), 1);
            if (change == "path")
                drawing->setPath(crossingTriangles(40, 80, 2, 7));
            else
                delete drawing;
            QCOMPARE(grouppicture::rendersInFlight(), 0);
        }
        if (change == "free") {
            QCOMPARE(fillpicture::memoryHeld(), qint64(0));
            return;
        }
        QCOMPARE(unlike(canvas.settledPicture(), canvas.pictureDrawnStraight(), false), QString());
        QVERIFY(drawing->drewFillPicture());
    }

    // The pictures of all drawings stay within their share of memory: two drawings whose
    // pictures do not fit together show one picture and one outline, and no work goes on.
    void picturesStayWithinTheirShareOfMemory()
    {
        const FillBudget costly(0);
        const qint64 cap = fillpicture::memoryCap();
        const auto restore = qScopeGuard([cap] { fillpicture::setMemoryCap(cap); });
        Canvas canvas;
        MV_DrawingItem *first = addBundle(canvas, false);
        canvas.settledPicture();
        QVERIFY(first->drewFillPicture());
        fillpicture::setMemoryCap(fillpicture::memoryHeld() * 3 / 2);
        MV_DrawingItem *second = addBundle(canvas, false);
        second->setTransform(QTransform::fromTranslate(3, 2));
        canvas.settledPicture();
        QVERIFY(fillpicture::memoryHeld() <= fillpicture::memoryCap());
        QVERIFY(first->drewFillPicture() != second->drewFillPicture());
        QCOMPARE(grouppicture::rendersInFlight(), 0);
        delete first;
        delete second;
        QCOMPARE(fillpicture::memoryHeld(), qint64(0));
    }
};

VT_REGISTER_TEST(TestFillPicture);
#include "tst_fillpicture.moc"
