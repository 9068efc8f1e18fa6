/*
 * Checks what a Performer run produces by decoding the stream it builds and comparing it with the
 * geometry and pixels that went in. A test puts objects into a fresh scene and tree, hands a list
 * of them to a Performer, lets runPerformer() drive the thread to its end, and passes the returned
 * string to streamdecoder::decode(). Expected values are worked out from the source shapes or from
 * the command lists stored in the objects. Those lists and the recorded signals may only be read
 * after runPerformer() has returned, because they arrive through the event queue of the test
 * thread.
 */
#include "controller/rundispatch.h"
#include "job/hatchblock.h"
#include "job/jobcontents.h"
#include "geometry/pathflattening.h"
#include "job/performer.h"
#include "job/polygonordering.h"
#include "job/runsnapshot.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/itemstream.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "streamdecoder.h"
#include "testregistry.h"

#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// Runs a Performer to its end and lets the queued store of the lists happen.
QString runPerformer(Performer &performer, QStringList *signalOrder = nullptr)
{
    // The context object lives in the test thread, so signals emitted by the worker are queued and
    // reach the lambdas in the order they were emitted. It also ends with this function, which
    // cuts the connections before the caller's signalOrder list can go out of scope.
    QObject receiver;
    if (signalOrder) {
        QObject::connect(&performer, &Performer::requestShowLoadingMessage, &receiver,
                         [signalOrder] { signalOrder->append("show"); });
        QObject::connect(&performer, &Performer::changeRunMode, &receiver,
                         [signalOrder](bool) { signalOrder->append("runMode"); });
        QObject::connect(&performer, &Performer::runProcessPrepared, &receiver,
                         [signalOrder](const QString &) { signalOrder->append("prepared"); });
        QObject::connect(&performer, &Performer::requestCloseLoadingMessage, &receiver,
                         [signalOrder] { signalOrder->append("close"); });
    }
    QSignalSpy prepared(&performer, &Performer::runProcessPrepared);
    performer.start();
    // The limit is 60 seconds. A run that overshoots it ends the whole test program, because
    // returning would let the caller destroy a thread that is still running, which Qt does not
    // allow.
    if (!performer.wait(60000))
        qFatal("performer did not finish");
    // wait() blocks this thread without running its event loop, so everything the worker queued is
    // still pending here. Without these two calls signalOrder would stay empty and checks on the
    // objects' stored lists would see the state from before the run.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // An empty string means the signal did not come at all. That differs from a run without
    // objects, which still gives a header and a terminator.
    return prepared.isEmpty() ? QString() : prepared.first().first().toString();
}

QPainterPath polygonPath(const QVector<QPointF> &points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(points));
    // addPolygon() leaves the subpath open when the last point differs from the first; closing it
    // adds the missing edge back to the start.
    path.closeSubpath();
    return path;
}

// Crossings of the horizontal line at y with the closed polygon, sorted (vertices avoided).
QList<double> crossings(const QVector<QPointF> &polygon, double y)
{
    QList<double> xs;
    for (int i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon[i];
        const QPointF b = polygon[(i + 1) % polygon.size()];
        // Both comparisons are strict, so a horizontal edge is skipped and the division cannot be
        // by zero. An edge that merely touches y with an end point is skipped too, which is why
        // callers must keep y off the vertices. Example: the edge (0, 0) to (10, 20) at y = 5
        // gives 0 + 5 * 10 / 20 = 2.5.
        if ((a.y() < y && b.y() > y) || (b.y() < y && a.y() > y))
            xs << a.x() + (y - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

QString decodeError(const streamdecoder::Result &r)
{
    return r.describe();
}

} // namespace

class TestPerformerRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<MV_QGraphicsScene> scene;
    // The tree is built on a pointer to the scene, so it is declared after it: members are
    // destroyed in reverse order and the tree goes first.
    std::unique_ptr<GraphicsTreeWidget> tree;

    // An object needs both registrations: the scene takes ownership of it, while
    // visibleTopLevelObjects() finds it through its tree item. The order of the calls matters to
    // tests that index blocks, since the blocks follow the order in which objects were added.
    void addToDocument(MV_PlotObject *object)
    {
        scene->addItem(object);
        tree->addTopLevelItem(new MV_TreeItem(object));
    }

    // The stream of a run of the document's visible objects, outlines in "Distance" order.
    QString runVisibleObjects()
    {
        Performer performer;
        performer.setRunList(visibleTopLevelObjects(tree.get()));
        performer.setRunPolygonMode(true);
        return runPerformer(performer);
    }

private slots:
    // Turns off debug output of the default logging category for the whole class;
    // cleanupTestCase() takes the rule back so that other test classes in the same program are not
    // affected.
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    // Qt Test calls this before each test function and before each row of a data-driven one, so no
    // objects carry over from one case to the next.
    void init()
    {
        scene.reset(new MV_QGraphicsScene(QRectF(0, 0, 610, 458)));
        tree.reset(new GraphicsTreeWidget(scene.get()));
    }
    void cleanup()
    {
        // Tree before scene, as the tree refers to the scene and its items point to objects the
        // scene owns.
        tree.reset();
        scene.reset();
    }

    void emptyRunGivesHeaderAndTerminatorInSignalOrder()
    {
        Performer performer;
        // No run list is set, so this is the bare frame of a stream: "H" in front and "x0y0s20e"
        // behind. Other tests rely on the same two pieces when they rebuild a stream from stored
        // lists. The list also shows that "runMode" is not signalled in a run that has nothing
        // wrong with it.
        QStringList order;
        QCOMPARE(runPerformer(performer, &order), QStringLiteral("Hx0y0s20e"));
        QCOMPARE(order, (QStringList{"show", "prepared", "close"}));
        QCOMPARE(performer.fullRunData, QStringLiteral("Hx0y0s20e"));
    }

    void documentStreamDecodesToItsObjects()
    {
        // An image of 40 x 30 pixels shown 10 x 7.5 mm large at (60, 5).
        QImage image(40, 30, QImage::Format_Grayscale8);
        // The grey value changes with both x and y, so a payload shifted by a column or taken from
        // a wrong line would not match. It wraps at 256: x = 20, y = 0 gives 260 % 256 = 4.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image.scanLine(y)[x] = uchar((x * 13 + y * 7) % 256);
        QTransform imageTransform;
        // Translate first, then scale: QTransform applies the later call to the points first, so
        // the offset stays (60, 5) and is not scaled. 40 x 30 pixels times 0.25 give the 10 x 7.5
        // mm.
        imageTransform.translate(60, 5);
        imageTransform.scale(0.25, 0.25);
        auto *imageItem = new MV_ImageItem(image, "image", imageTransform);
        addToDocument(imageItem);

        // A filled triangle, placed through its transform.
        const QVector<QPointF> triangle{{20, 10}, {40, 13.05}, {25, 25.03}};
        auto *filled = new MV_DrawingItem(polygonPath(triangle), "triangle",
                                          QTransform::fromTranslate(5, 2));
        filled->setPlotMode(PlotFill);
        filled->plotProperties.reset(new PlotProperties);
        filled->plotProperties->infill.DPI = 254;
        filled->plotProperties->infill.EndToEnd = 0;
        addToDocument(filled);

        // An outlined group: a square and a circle.
        QPainterPath square;
        square.addRect(0, 0, 10, 10);
        QPainterPath circle;
        circle.addEllipse(QPointF(30, 5), 4, 4);
        auto *group = new MV_GroupItem({new MV_DrawingItem(square, "square", QTransform()),
                                        new MV_DrawingItem(circle, "circle", QTransform())},
                                       "group", QTransform::fromTranslate(100, 50));
        group->setPlotMode(PlotOutline);
        addToDocument(group);

        // A hidden object sends nothing.
        QPainterPath big;
        big.addRect(0, 0, 100, 100);
        auto *hidden = new MV_DrawingItem(big, "hidden", QTransform());
        hidden->setPlotMode(PlotFillAndOutline);
        hidden->setVisible(false);
        addToDocument(hidden);

        const QString data = runVisibleObjects();
        const streamdecoder::Result r = streamdecoder::decode(data);
        QVERIFY2(r.ok, qPrintable(decodeError(r)));
        // Three blocks for four objects: image fill, triangle fill and group outline, in the order
        // they were added. The indices used below depend on it.
        QCOMPARE(r.blocks.size(), 3);

        // Raster block: header fields and payload against the source grey values.
        const streamdecoder::FillBlock &raster = r.blocks[0].fill;
        QVERIFY(raster.image);
        QCOMPARE(raster.header, QStringLiteral(
            "I60.0000y5.0000s300x10.0000y7.5000s500x40y30p100P4i78o0b2d2r0.300e"));
        QCOMPARE(raster.rows.size(), 78);
        for (const streamdecoder::Row &row : raster.rows) {
            // A row's y is used directly as the line number in the source image. There are 78 rows
            // for 30 image lines, so neighbouring rows can share a line.
            const int line = int(row.y);
            QCOMPARE(row.payload.size(), 40);  // end to end by default
            // Each payload character carries one pixel with its lowest bit dropped, which brings 0
            // to 255 into 0 to 127. The pixel at x = 1, y = 0 has grey 13 and is expected as 6.
            for (int x = 0; x < 40; ++x)
                QCOMPARE(int(row.payload.at(x).unicode()), image.scanLine(line)[x] >> 1);
        }

        // Hatch block: every pair against the triangle's own crossings.
        const streamdecoder::FillBlock &hatch = r.blocks[1].fill;
        QVERIFY(!hatch.image);
        // The block's origin is the top left corner of the placed triangle's bounding box: 20 + 5
        // and 10 + 2. Row y and firstX are relative to it, whereas the decoded segments hold
        // absolute positions, hence the different comparisons below.
        QCOMPARE(hatch.x, 25.0);
        QCOMPARE(hatch.y, 12.0);
        QVector<QPointF> placed;
        for (const QPointF &p : triangle)
            placed << p + QPointF(5, 2);
        // The top vertex lies exactly on the first scan line, which moves it 0.01 mm down.
        placed[0].ry() += 0.01;
        // The height of 15.03 mm holds 150 whole steps of 0.1 mm; without the top row 149 remain.
        QCOMPARE(hatch.rows.size(), 149);  // the top row touches only the top vertex
        for (const streamdecoder::Row &row : hatch.rows) {
            const double y = hatch.y + row.y;
            const QList<double> xs = crossings(placed, y);
            // A triangle is convex, so a line through its inside crosses exactly two edges and
            // gives one segment. At y = 13 the crossings are about 25.33 and 31.51, which makes
            // firstX about 0.33.
            QCOMPARE(xs.size(), 2);
            QCOMPARE(row.segments.size(), 1);
            QVERIFY2(qAbs(row.segments[0].first - xs[0]) < 1e-3, qPrintable(row.yText));
            QVERIFY2(qAbs(row.segments[0].second - xs[1]) < 1e-3, qPrintable(row.yText));
            QVERIFY(qAbs(row.firstX - (xs[0] - hatch.x)) < 1e-3);
            QCOMPARE(row.speed, quint64(500));
        }

        // Outline block: the polygons in the order the Distance mode gives them.
        const streamdecoder::OutlineBlock &outline = r.blocks[2].outline;
        // The expectation is built with the same flattening and ordering functions, on the group's
        // path in scene coordinates. The comparison therefore covers the placement, order and
        // packing of the points in the stream, not whether the ordering itself is a good one.
        const QList<QPolygonF> expected = orderPolygonsByDistance(
            getPolygonsFromPath(group->mapToScene(group->path())));
        QCOMPARE(outline.polygons.size(), expected.size());
        QCOMPARE(outline.polygons.size(), 2);
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(outline.polygons[i].size(), expected[i].size());
            for (int k = 0; k < expected[i].size(); ++k) {
                const QPointF d = expected[i][k] - outline.polygons[i][k];
                // Packed coordinates are rounded down to steps of 0.01 mm, so the exact value is
                // never below the decoded one and less than one step above it: 12.347 would come
                // back as 12.34. The 1e-9 only absorbs floating point noise.
                QVERIFY(d.x() >= -1e-9 && d.x() < 0.01 + 1e-9);
                QVERIFY(d.y() >= -1e-9 && d.y() < 0.01 + 1e-9);
            }
        }

        // The lists were stored into the objects and the stream is exactly their join.
        QCOMPARE(data, "H" + imageItem->infillCommands.join(QString()) + filled->infillCommands.join(QString())
                           + group->outlineCommands.join(QString()) + "x0y0s20e");
        QCOMPARE(imageItem->infillProgressMarks.size(), 78);
        QCOMPARE(group->outlinePoints, QList<QPointF>{QPointF(0, 0)});
        QVERIFY(hidden->infillCommands.isEmpty());
    }

    // An outline mode without any polygon is signalled through changeRunMode, and this happens
    // before the stream is announced. The run is not broken off: the stream is still prepared, the
    // loading message is still closed, and the object ends up without outline points.
    void outlineWithoutPolygonReportsRunModeError()
    {
        auto *empty = new MV_DrawingItem(QPainterPath(), "empty", QTransform());
        empty->setPlotMode(PlotOutline);
        addToDocument(empty);
        Performer performer;
        performer.setRunList({empty});
        QStringList order;
        const QString data = runPerformer(performer, &order);
        QCOMPARE(order, (QStringList{"show", "runMode", "prepared", "close"}));
        QVERIFY(data.contains("i1o0b0d0r0eQ"));
        QVERIFY(empty->outlinePoints.isEmpty());
    }

    void listOfAnUnsetBitKeepsItsOldContent()
    {
        QPainterPath p;
        p.addRect(1, 1, 5, 5);
        auto *drawing = new MV_DrawingItem(p, "d", QTransform());
        drawing->setPlotMode(PlotOutline);
        // A marker that no run would produce. With only the outline mode set, the run must neither
        // send this list nor overwrite it, so the marker has to be missing from the stream and
        // still present in the object.
        drawing->infillCommands = QStringList{"old fill"};
        addToDocument(drawing);
        Performer performer;
        performer.setRunList({drawing});
        const QString data = runPerformer(performer);
        QVERIFY(!data.contains("old fill"));
        QCOMPARE(drawing->infillCommands, QStringList{"old fill"});
        // The outline block follows the "H" directly, starting at the rectangle's corner (1, 1); a
        // fill block would have to stand between them.
        QVERIFY(data.startsWith("HO1.0000y1.0000"));
    }

    void storedListsAreNeverSent()
    {
        // Lists an object brings along - read from a document or a downloaded library item -
        // are data: a run sends only what it builds itself.
        QPainterPath p;
        p.addRect(2, 2, 6, 6);
        QImage picture(8, 8, QImage::Format_Grayscale8);
        picture.fill(80);
        const QList<MV_PlotObject *> originals{new MV_DrawingItem(p, "d", QTransform()),
                                               new MV_TextItem("text", "t", QTransform::fromTranslate(20, 0)),
                                               new MV_ImageItem(picture, "i", QTransform::fromTranslate(40, 0))};
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        for (MV_PlotObject *object : originals) {
            object->setPlotMode(PlotFillAndOutline);
            object->infillCommands = QStringList{"EVIL-fill"};
            object->outlineCommands = QStringList{"EVIL-outline"};
            writeItemRecord(out, object);
        }
        // The originals were not added to a scene, so nothing else owns them. From here on only
        // the serialized bytes remain.
        qDeleteAll(originals);

        QDataStream in(bytes);
        QList<MV_PlotObject *> objects;
        while (!in.atEnd()) {
            // The type number comes first in a record and has to be consumed here, because
            // readItemRecord() takes it as an argument to choose what to build.
            qint32 type = 0;
            in >> type;
            MV_PlotObject *object = readItemRecord(in, type);
            QVERIFY(object);
            // Makes sure the marker survived writing and reading. If loading dropped the lists,
            // the check on the stream further down would pass without testing anything.
            QCOMPARE(object->outlineCommands, QStringList{"EVIL-outline"});
            addToDocument(object);
            objects << object;
        }
        QCOMPARE(objects.size(), 3);
        Performer performer;
        performer.setRunList(objects);
        const QString data = runPerformer(performer);
        QVERIFY(streamdecoder::decode(data).ok);
        QVERIFY2(!data.contains("EVIL"), qPrintable(data.left(200)));
        // The drawing's lists and the image's fill were built anew.
        QVERIFY(data.startsWith("H"));
        QVERIFY(!objects.at(0)->outlineCommands.contains("EVIL-outline"));
    }

    void objectDeletedDuringTheRunIsSkipped()
    {
        QPainterPath p;
        p.addRect(0, 0, 50, 50);
        auto *drawing = new MV_DrawingItem(p, "d", QTransform());
        drawing->setPlotMode(PlotFillAndOutline);
        addToDocument(drawing);
        Performer performer;
        performer.setRunList({drawing});
        // The tree item goes first, as it points to the object. Deleting the object afterwards
        // also removes it from the scene. All of this happens between setRunList() and start().
        tree->clear();
        delete drawing;
        const QString data = runPerformer(performer);
        QVERIFY(streamdecoder::decode(data).ok);
        // Both blocks, fill and outline, are still sent although the object no longer exists. The
        // run works on what setRunList() took over, and storing the finished lists has to cope
        // with an object that is gone.
        QCOMPARE(streamdecoder::decode(data).blocks.size(), 2);
    }

    void chainModeCutsInnerContoursFirst()
    {
        QPainterPath p;
        p.addRect(0, 0, 40, 40);
        p.addRect(10, 10, 10, 10);
        auto *drawing = new MV_DrawingItem(p, "nested", QTransform());
        drawing->setPlotMode(PlotOutline);
        addToDocument(drawing);
        Performer performer;
        performer.setRunList({drawing});
        // False selects the chain order, true the distance order that runVisibleObjects() uses.
        // The outer square is added to the path first, so plain path order would fail the check
        // below.
        performer.setRunPolygonMode(false);
        const streamdecoder::Result r = streamdecoder::decode(runPerformer(performer));
        QVERIFY(r.ok);
        const QList<QPolygonF> polygons = r.blocks[0].outline.polygons;
        QCOMPARE(polygons.size(), 2);
        // The inner square is 10 mm wide and the outer one 40 mm, so a width below 11 identifies
        // the inner one. Cut the other way round, the outer contour would free the piece before
        // its hole is done.
        QVERIFY(polygons[0].boundingRect().width() < 11);
    }

    void pathConversionInAThreadOfItsOwn()
    {
        QPainterPath p;
        p.addRect(0, 0, 10, 10);
        Performer performer;
        // Called on a Performer that was not started: the conversion does not need a run, and it
        // must give the same polygons as the direct call.
        QCOMPARE(performer.getPolygonsFromPathInThread(p), getPolygonsFromPath(p));
    }

    // "No. of Passes" sends the object's outline block that many times in a row (1 to 100; 0 or
    // less cuts once); its fill, the other objects and the stored lists stay as they were.
    void passesRepeatTheOutlineBlock_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<int>("outlineBlocks");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("three") << 3 << 3;
        QTest::newRow("zero counts as one") << 0 << 1;
        QTest::newRow("negative counts as one") << -4 << 1;
        QTest::newRow("a hundred") << 100 << 100;
        QTest::newRow("more than a hundred") << 250 << 100;
    }
    void passesRepeatTheOutlineBlock()
    {
        QFETCH(int, passes);
        QFETCH(int, outlineBlocks);
        QPainterPath rectangle;
        rectangle.addRect(10, 20, 150, 90);
        auto *cut = new MV_DrawingItem(rectangle, "rectangle", QTransform());
        cut->setPlotMode(PlotFillAndOutline);
        // A copy, so that the changes to DPI and NoOfPass stay with this object and do not reach
        // the shared defaults that other tests use.
        cut->plotProperties.reset(new PlotProperties(*defaultPlotProperties));
        cut->plotProperties->infill.DPI = 25;
        cut->plotProperties->outline.NoOfPass = passes;
        addToDocument(cut);
        QPainterPath circle;
        circle.addEllipse(QPointF(200, 50), 10, 10);
        auto *next = new MV_DrawingItem(circle, "circle", QTransform());
        next->setPlotMode(PlotOutline);
        addToDocument(next);

        const QString data = runVisibleObjects();
        const streamdecoder::Result r = streamdecoder::decode(data);
        QVERIFY2(r.ok, qPrintable(decodeError(r)));
        // One fill block, the repeated outline, then one outline for the circle. With 250 passes
        // the count stops at 100, which makes 102 blocks.
        QCOMPARE(r.blocks.size(), 1 + outlineBlocks + 1);
        QCOMPARE(r.blocks.first().kind, streamdecoder::Block::Fill);
        const streamdecoder::OutlineBlock &first = r.blocks.at(1).outline;
        QCOMPARE(first.polygons.size(), 1);
        QCOMPARE(first.polygons.first().boundingRect(), QRectF(10, 20, 150, 90));
        for (int i = 1; i <= outlineBlocks; ++i) {
            QCOMPARE(r.blocks.at(i).kind, streamdecoder::Block::Outline);
            // Header and packed points have to be identical in each pass; a repetition that
            // differed would move the cut.
            QCOMPARE(r.blocks.at(i).outline.header, first.header);
            QCOMPARE(r.blocks.at(i).outline.packedPoints, first.packedPoints);
        }
        const streamdecoder::OutlineBlock &last = r.blocks.last().outline;
        QCOMPARE(r.blocks.last().kind, streamdecoder::Block::Outline);
        // The circle must still come last and only once, so the passes belong to their own object.
        // The tolerance allows for the flattening of the curve and the 0.01 mm steps.
        QVERIFY(qAbs(last.polygons.first().boundingRect().center().x() - 200) < 0.1);

        // Nothing else changes: the stream is the stored lists with the outline repeated, and
        // the lists themselves hold the outline once.
        QCOMPARE(cut->outlineCommands.size(), 3);
        QCOMPARE(data, "H" + cut->infillCommands.join(QString())
                           + cut->outlineCommands.join(QString()).repeated(outlineBlocks)
                           + next->outlineCommands.join(QString()) + "x0y0s20e");
    }

    // A job whose objects give no row to engrave and no outline to cut says so before its stream.
    void jobHoldingNothingIsReported_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<bool>("holdsNothing");
        QTest::newRow("outlined rectangle") << "outline" << false;
        QTest::newRow("filled rectangle") << "fill" << false;
        QTest::newRow("image with a dark pixel row") << "dark image" << false;
        QTest::newRow("white image") << "white image" << true;
        QTest::newRow("filled open line") << "open line" << true;
        QTest::newRow("text") << "text" << true;
        QTest::newRow("no object") << "" << true;
    }
    void jobHoldingNothingIsReported()
    {
        QFETCH(QString, object);
        QFETCH(bool, holdsNothing);
        QPainterPath rectangle;
        rectangle.addRect(10, 10, 20, 20);
        QPainterPath line;
        line.moveTo(10, 10);
        line.lineTo(40, 10);
        QImage picture(30, 30, QImage::Format_Grayscale8);
        picture.fill(255);
        // One black line among 30 white ones is enough to count as something to engrave; the same
        // picture left entirely white is not.
        if (object == "dark image")
            std::fill_n(picture.scanLine(12), 30, uchar(0));
        // Stays null in the row without an object, and the run then gets an empty list.
        MV_PlotObject *item = nullptr;
        if (object == "outline" || object == "fill" || object == "open line") {
            item = new MV_DrawingItem(object == "open line" ? line : rectangle, "drawing", QTransform());
            item->setPlotMode(object == "outline" ? PlotOutline : PlotFill);
        } else if (object.endsWith("image")) {
            item = new MV_ImageItem(picture, "image", QTransform());
        } else if (object == "text") {
            item = new MV_TextItem("Hello", "Text", QTransform());
            item->setPlotMode(PlotFillAndOutline);
        }
        if (item)
            addToDocument(item);

        Performer performer;
        performer.setRunList(visibleTopLevelObjects(tree.get()));
        QStringList order;
        QObject receiver;
        connect(&performer, &Performer::jobHoldsNothing, &receiver, [&order](const QString &) { order << "nothing"; });
        connect(&performer, &Performer::runProcessPrepared, &receiver, [&order] { order << "prepared"; });
        // The stream has to be decodable in the empty cases as well: jobHoldsNothing is a notice
        // given ahead of the stream, not a replacement for it.
        QVERIFY(streamdecoder::decode(runPerformer(performer)).ok);
        const QStringList expected = holdsNothing ? QStringList{"nothing", "prepared"} : QStringList{"prepared"};
        QCOMPARE(order, expected);
    }

    // Text stays out of a job, also inside a group; the job's rectangle is what its blocks cover.
    void jobContentsAndRectangle_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QRectF>("expected");
        QTest::addColumn<int>("objects");
        QTest::addColumn<QStringList>("leftOutTexts");
        QTest::newRow("rectangle and text") << "rectangle, text" << QRectF(10, 20, 150, 90) << 1
                                            << QStringList{"Text"};
        QTest::newRow("group of a rectangle and a text")
            << "group(rectangle, text)" << QRectF(10, 20, 150, 90) << 1 << QStringList{"Text"};
        QTest::newRow("hidden text in a group") << "group(rectangle, hidden text)" << QRectF(10, 20, 150, 90) << 1
                                                << QStringList();
        QTest::newRow("hidden member of a group") << "group(rectangle, hidden square)" << QRectF(10, 20, 150, 90)
                                                  << 1 << QStringList();
        QTest::newRow("turned circle") << "turned circle" << QRectF(40, 40, 20, 20) << 1 << QStringList();
        QTest::newRow("image") << "image" << QRectF(5, 6, 10, 5) << 1 << QStringList();
        QTest::newRow("text alone") << "text" << QRectF() << 0 << QStringList{"Text"};
    }
    void jobContentsAndRectangle()
    {
        QFETCH(QString, document);
        QFETCH(QRectF, expected);
        QFETCH(int, objects);
        QFETCH(QStringList, leftOutTexts);
        QPainterPath rectangle;
        rectangle.addRect(10, 20, 150, 90);
        QPainterPath square;
        square.addRect(300, 300, 50, 50);
        // Far outside the rectangle: the text's own box depends on the font.
        auto *text = new MV_TextItem("Hello", "Text", QTransform::fromTranslate(-40, 250));
        if (document == "rectangle, text") {
            addToDocument(new MV_DrawingItem(rectangle, "rectangle", QTransform()));
            addToDocument(text);
        } else if (document.startsWith("group")) {
            auto *member = document.contains("square") ? static_cast<MV_PlotObject *>(
                               new MV_DrawingItem(square, "square", QTransform()))
                                                       : text;
            addToDocument(new MV_GroupItem({new MV_DrawingItem(rectangle, "rectangle", QTransform()), member},
                                           "group", QTransform()));
            // Hiding applies to the member, not the group, so the group still counts as one
            // visible object. The hidden square at (300, 300) would stretch the rectangle if it
            // were included, and a hidden text must not be listed as left out.
            if (document.contains("hidden"))
                member->setVisible(false);
            if (member != text)
                delete text;
        } else if (document == "turned circle") {
            // Its own bounding rectangle turned by 45 degrees would be 28.3 mm wide.
            QPainterPath circle;
            circle.addEllipse(QPointF(0, 0), 10, 10);
            QTransform turned;
            turned.translate(50, 50);
            turned.rotate(45);
            addToDocument(new MV_DrawingItem(circle, "circle", turned));
            delete text;
        } else if (document == "image") {
            QImage picture(40, 20, QImage::Format_Grayscale8);
            picture.fill(0);
            QTransform placed = QTransform::fromTranslate(5, 6);
            // The scale acts before the offset, so the far corner (40, 20) becomes (10, 5) and
            // then (15, 11), which is the expected 10 x 5 mm at (5, 6).
            placed.scale(0.25, 0.25);
            addToDocument(new MV_ImageItem(picture, "image", placed));
            delete text;
        } else {
            addToDocument(text);
        }

        const job::JobContents contents = job::jobContents(visibleTopLevelObjects(tree.get()));
        QCOMPARE(contents.objects.size(), objects);
        QStringList names;
        for (const MV_PlotObject *t : contents.leftOutTexts)
            names << t->name;
        QCOMPARE(names, leftOutTexts);
        // jobRect() works on snapshots rather than on the objects. For the text alone the list is
        // empty and the result has to match an empty rectangle at the origin.
        QList<job::RunObjectSnapshot> snapshots;
        for (const MV_PlotObject *object : contents.objects)
            snapshots << job::takeRunSnapshot(object);
        const QRectF rect = job::jobRect(snapshots);
        QVERIFY2(qAbs(rect.left() - expected.left()) < 0.01 && qAbs(rect.top() - expected.top()) < 0.01
                     && qAbs(rect.right() - expected.right()) < 0.01
                     && qAbs(rect.bottom() - expected.bottom()) < 0.01,
                 qPrintable(QStringLiteral("%1 %2 %3 x %4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height())));
    }

    void displayedHatchSegmentsDoNotGrowFromRunToRun()
    {
        QPainterPath p;
        p.addRect(0, 0, 10, 10);
        auto *drawing = new MV_DrawingItem(p, "d", QTransform());
        addToDocument(drawing);
        int counts[2];
        // Each pass takes the segments after one run and then runs again without taking them. The
        // first run of the second pass therefore meets leftovers; if runs added to them instead of
        // replacing them, counts[1] would be twice counts[0].
        for (int &count : counts) {
            Performer performer;
            performer.setRunList({drawing});
            runPerformer(performer);
            count = job::takeDisplayedHatchSegments().size();
            Performer again;
            again.setRunList({drawing});
            runPerformer(again);
        }
        // Rules out that the comparisons below succeed merely because no segments were made.
        QVERIFY(counts[0] > 0);
        QCOMPARE(counts[1], counts[0]);
        QCOMPARE(job::takeDisplayedHatchSegments().size(), counts[0]);
    }
};

VT_REGISTER_TEST(TestPerformerRun);
#include "tst_performer_run.moc"
