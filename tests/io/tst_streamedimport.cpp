// Imports whose drawings are made in worker threads and land while the file is still
// being read: the same objects in the same order as reading the whole file first and
// making the group from its paths gives, and what the user may do meanwhile.
#include "controller/importdispatch_dxf.h"
#include "controller/importdispatch_svgimage.h"
#include "io/dxfreader.h"
#include "io/svglengths.h"
#include "io/svgparser.h"
#include "io/svgpathdata.h"
#include "model/itemfactory.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_treeitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_svgsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <cmath>

namespace {

QString writeFile(QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

bool finitePath(const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        if (!std::isfinite(path.elementAt(i).x) || !std::isfinite(path.elementAt(i).y))
            return false;
    }
    return true;
}

// Element for element, exactly.
bool sameElements(const QPainterPath &a, const QPainterPath &b)
{
    if (a.elementCount() != b.elementCount())
        return false;
    for (int i = 0; i < a.elementCount(); ++i) {
        const QPainterPath::Element x = a.elementAt(i), y = b.elementAt(i);
        if (x.type != y.type || x.x != y.x || x.y != y.y)
            return false;
    }
    return true;
}

// A random drawing of nested transformed groups, paths (some with transforms of their
// own), rects, circles and lines; optionally a second svg element part way through that
// changes the document's size, and a group whose scale pushes its paths beyond the
// range of a double. Next to it, the paths the reader is to give, worked out element by
// element as the reader once did: the path, its own transform, the transforms of the
// groups around it, the document's scaling, paths that are not finite left out.
struct RandomSvg {
    QByteArray text;
    QList<QPainterPath> expected;
};

RandomSvg randomSvg(quint32 seed, int shapes, bool secondSize, bool overflow)
{
    QRandomGenerator random(seed);
    RandomSvg svg;
    QList<QPainterPath> unscaled;
    auto number = [&](double range) { return QByteArray::number(random.bounded(range) - range / 4, 'f', 3); };
    svg.text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"100mm\" viewBox=\"0 0 400 200\">\n";
    QList<QTransform> groups{QTransform()};
    QList<bool> open{false};
    SvgSize size{200, 100, 400, 200, QStringLiteral("mm")};
    for (int i = 0; i < shapes; ++i) {
        const int what = random.bounded(12);
        if (what == 0 && groups.size() < 6) {
            QByteArray t = "translate(" + number(50) + "," + number(50) + ") rotate(" + number(90) + ") scale("
                           + number(3) + ")";
            if (overflow && random.bounded(8) == 0)
                t = "scale(1e300)";
            svg.text += "<g transform=\"" + t + "\">\n";
            groups.append(parseSvgTransform(QString::fromLatin1(t)) * groups.last());
            continue;
        }
        if (what == 1 && groups.size() > 1) {
            svg.text += "</g>\n";
            groups.removeLast();
            continue;
        }
        if (what == 2 && secondSize && i > shapes / 2 && groups.size() == 1) {
            svg.text += "<svg width=\"50mm\" height=\"40mm\" viewBox=\"0 0 100 100\"/>\n";
            size = {50, 40, 100, 100, QStringLiteral("mm")};
            secondSize = false;
            continue;
        }
        QPainterPath path;
        if (what < 9) {
            QByteArray d = "M" + number(100) + "," + number(100);
            for (int k = random.bounded(1, 5); k > 0; --k) {
                switch (random.bounded(4)) {
                case 0: d += " L" + number(100) + " " + number(100); break;
                case 1: d += " c" + number(9) + "," + number(9) + " " + number(9) + "," + number(9) + " " + number(9) + "," + number(9); break;
                case 2: d += " a5,3 " + number(90) + " 0 1 " + number(20) + "," + number(20); break;
                default: d += " h" + number(10) + " z"; break;
                }
            }
            path = parseSvgPathData(QString::fromLatin1(d));
            QByteArray own;
            if (random.bounded(4) == 0) {
                own = "rotate(" + number(90) + ")";
                path = parseSvgTransform(QString::fromLatin1(own)).map(path);
            }
            svg.text += "<path d=\"" + d + "\"" + (own.isEmpty() ? QByteArray() : " transform=\"" + own + "\"") + "/>\n";
        } else if (what == 9) {
            const double x = random.bounded(500) / 10.0, y = random.bounded(500) / 10.0;
            svg.text += "<rect x=\"" + QByteArray::number(x) + "\" y=\"" + QByteArray::number(y)
                        + "\" width=\"5\" height=\"3\"/>\n";
            path.addRect(QRectF(x, y, 5, 3));
        } else if (what == 10) {
            const double x = random.bounded(500) / 10.0;
            svg.text += "<circle cx=\"" + QByteArray::number(x) + "\" cy=\"4\" r=\"2\"/>\n";
            path.addEllipse(QRectF(x - 2, 4 - 2, 4, 4));
        } else {
            svg.text += "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"" + QByteArray::number(i) + "\"/>\n";
            path.moveTo(1, 2);
            path.lineTo(3, i);
        }
        unscaled.append(groups.size() > 1 ? groups.last().map(path) : path);
    }
    while (groups.size() > 1) {
        svg.text += "</g>\n";
        groups.removeLast();
    }
    svg.text += "</svg>\n";
    const QTransform scaling =
        QTransform::fromScale(size.width / size.viewBoxWidth, size.height / size.viewBoxHeight);
    for (const QPainterPath &path : unscaled) {
        const QPainterPath scaled = scaling.map(path);
        if (finitePath(scaled))
            svg.expected.append(scaled);
    }
    return svg;
}

MV_GroupItem *landedGroup(const QList<MV_PlotObject *> &objects)
{
    return objects.size() == 1 ? dynamic_cast<MV_GroupItem *>(objects.first()) : nullptr;
}

// What an imported group holds, compared with the group made at once from the same
// paths by the item factory (its combined path made child by child).
void compareWithFactoryGroup(MV_GroupItem *landed, const QList<QPainterPath> &paths, const QString &name)
{
    // The combined path joined while the drawings came is handed over once joined: it is
    // what is compared, not one the group would make when asked.
    QTRY_VERIFY(landed->hasUnitedPath());
    std::unique_ptr<MV_GroupItem> made(createImportedGroup(paths, name));
    made->unitedPath(); // made when first asked, from the children one by one
    made->setItemZValue(landed->zValue(), 1);
    QCOMPARE(landed->name, made->name);
    QCOMPARE(landed->plotMode, PlotOutline);
    QCOMPARE(landed->allChildren.size(), made->allChildren.size());
    QCOMPARE(landed->childItems().size(), made->allChildren.size());
    QCOMPARE(landed->treeItem->childCount(), made->allChildren.size());
    for (int i = 0; i < made->allChildren.size(); ++i) {
        auto *a = static_cast<MV_DrawingItem *>(landed->allChildren.at(i));
        auto *b = static_cast<MV_DrawingItem *>(made->allChildren.at(i));
        QCOMPARE(a->name, b->name);
        QVERIFY2(sameElements(a->path(), b->path()), qPrintable(QStringLiteral("drawing %1").arg(i)));
        QCOMPARE(a->zValue(), b->zValue());
        QCOMPARE(a->plotMode, PlotOutline);
        QCOMPARE(a->thread(), landed->thread());
        QCOMPARE(a->treeItem->parent(), landed->treeItem);
        QVERIFY(!(a->flags() & QGraphicsItem::ItemIsSelectable));
    }
    QVERIFY(sameElements(landed->unitedPath(), made->unitedPath()));
    QCOMPARE(landed->boundingRect(), made->boundingRect());
    QCOMPARE(landed->drawsChildren(), made->drawsChildren());
}

} // namespace

class TestStreamedImport : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { svgtest::quietDebugOutput(true); }

    // Random drawings, some long enough to come in many runs, with a document size that
    // changes after runs went to the workers (they are made again), and paths that
    // overflow: the group holds the paths worked out element by element, in order.
    void svgLandsAsItsElementsRead_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("shapes");
        QTest::addColumn<bool>("secondSize");
        QTest::addColumn<bool>("overflow");
        QTest::newRow("a few shapes") << 1u << 12 << false << false;
        QTest::newRow("many runs") << 2u << 4000 << false << false;
        QTest::newRow("size changed after runs were handed over") << 3u << 3000 << true << false;
        QTest::newRow("paths beyond a double left out") << 4u << 2500 << false << true;
        QTest::newRow("all of it") << 5u << 5000 << true << true;
        // The names of many drawings are made in parts, side by side.
        QTest::newRow("names made in parts") << 6u << 20000 << false << false;
    }
    void svgLandsAsItsElementsRead()
    {
        QFETCH(quint32, seed);
        QFETCH(int, shapes);
        QFETCH(bool, secondSize);
        QFETCH(bool, overflow);
        const RandomSvg svg = randomSvg(seed, shapes, secondSize, overflow);
        QCOMPARE(svg.text.count("<svg"), secondSize ? 2 : 1);
        QVERIFY(!overflow || svg.text.contains("scale(1e300)"));
        const QString file = writeFile(dir, QStringLiteral("random%1.svg").arg(seed), svg.text);
        QString error;
        const QList<QPainterPath> whole = SVGParser::parseSvgFile(file, error);
        QVERIFY(error.isEmpty());
        QCOMPARE(whole.size(), svg.expected.size());
        for (int i = 0; i < whole.size(); ++i)
            QVERIFY2(sameElements(whole.at(i), svg.expected.at(i)), qPrintable(QString::number(i)));

        svgtest::DispatchScene s;
        PromptRecorder rec;
        s.scene->undoStack->setClean();
        QSignalSpy cleanChanged(s.scene->undoStack, &QUndoStack::cleanChanged);
        QSignalSpy finished(&s.dispatch, &SvgImageImportDispatch::svgImportFinished);
        s.dispatch.importSvgFile(file);
        QVERIFY(finished.wait(20000));
        QVERIFY(rec.messages.isEmpty());
        QCOMPARE(s.scene->undoStack->count(), 1);
        // The document is marked changed once, however many pieces came.
        QCOMPARE(cleanChanged.size(), 1);
        MV_GroupItem *group = landedGroup(s.topLevelObjects());
        QVERIFY(group);
        QVERIFY(group->isSelected());
        compareWithFactoryGroup(group, svg.expected, QStringLiteral("SVG Item: %1 Paths").arg(svg.expected.size()));
        s.scene->undoStack->undo();
        QVERIFY(s.topLevelObjects().isEmpty());
    }

    // Every DXF fixture and two generated drawings: the groups that land are those the
    // item factory makes from the paths the reader gives, in one undo step.
    void dxfLandsAsTheReaderReads_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString &name : QDir(vt::testDataDir() + "/dxf").entryList({"*.dxf"}, QDir::Files))
            QTest::newRow(qPrintable(name)) << vt::testDataDir() + "/dxf/" + name;
        QByteArray lines = "0\nSECTION\n2\nENTITIES\n";
        QByteArray blocks = lines;
        for (int i = 0; i < 5000; ++i) {
            lines += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i % 97 * 3) + "\n20\n" + QByteArray::number(i / 97 * 3)
                     + "\n11\n" + QByteArray::number(i % 97 * 3 + 1) + "\n21\n" + QByteArray::number(i % 5) + "\n";
        }
        lines += "0\nENDSEC\n0\nEOF\n";
        QTest::newRow("5000 lines, some joined") << writeFile(dir, "lines.dxf", lines);
        // Model-space runs around a block definition make two groups.
        blocks += "0\nCIRCLE\n8\n0\n10\n1\n20\n1\n40\n1\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nB\n10\n0\n20\n0\n"
                  "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n1\n0\nENDBLK\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                  "0\nCIRCLE\n8\n0\n10\n5\n20\n5\n40\n2\n0\nENDSEC\n0\nEOF\n";
        QTest::newRow("two model-space runs") << writeFile(dir, "runs.dxf", blocks);
    }
    void dxfLandsAsTheReaderReads()
    {
        QFETCH(QString, file);
        const DxfImportResult read = MV_DXF_Reader::readFile(file);
        MV_QGraphicsScene scene(QRectF(0, 0, 610, 458));
        DxfImportDispatch dispatch([&scene] { return &scene; }, nullptr, nullptr);
        PromptRecorder rec;
        scene.undoStack->setClean();
        QSignalSpy cleanChanged(scene.undoStack, &QUndoStack::cleanChanged);
        QSignalSpy finished(&dispatch, &DxfImportDispatch::dxfImportFinished);
        dispatch.importDxfFile(file);
        QVERIFY(finished.wait(20000));
        QList<MV_GroupItem *> groups;
        for (QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
            if (auto *g = dynamic_cast<MV_GroupItem *>(item); g && !g->parentItem())
                groups << g;
        }
        QCOMPARE(groups.size(), read.blocks.size());
        QCOMPARE(scene.undoStack->count(), read.blocks.isEmpty() ? 0 : 1);
        QCOMPARE(cleanChanged.size(), read.blocks.isEmpty() ? 0 : 1);
        for (int i = 0; i < groups.size(); ++i) {
            QVERIFY(groups.at(i)->isSelected());
            compareWithFactoryGroup(groups.at(i), read.blocks.at(i).paths, read.blocks.at(i).name);
            if (QTest::currentTestFailed())
                return;
            // Its combined path had room made for all its elements at once, known from
            // the reading: not grown (and moved) as the pieces came.
            int elements = 0;
            for (const QPainterPath &path : read.blocks.at(i).paths)
                elements += path.elementCount();
            // (A small one may keep the room its first path came with.)
            const int room = groups.at(i)->unitedPath().capacity();
            QVERIFY2(room >= elements && room <= qMax(elements + 1, 16), qPrintable(QString::number(room)));
        }
    }

    // A file that breaks off after thousands of paths: the reader's message, and nothing
    // of what had come is added or left in the scene.
    void svgFailingLateAddsNothing()
    {
        QByteArray text = randomSvg(7, 4000, false, false).text;
        text.chop(7); // no end tag for the svg element
        const QString file = writeFile(dir, "late.svg", text);
        svgtest::DispatchScene s;
        PromptRecorder rec;
        QSignalSpy finished(&s.dispatch, &SvgImageImportDispatch::svgImportFinished);
        s.dispatch.importSvgFile(file);
        QTRY_COMPARE_WITH_TIMEOUT(rec.messages.size(), 1, 20000);
        QVERIFY(rec.messages.first().text.startsWith(QLatin1String("SVG Parse Error:: ")));
        QTRY_VERIFY(s.topLevelObjects().isEmpty());
        QCOMPARE(s.scene->undoStack->count(), 0);
        QVERIFY(!s.dispatch.svgWaitBox);
        QCOMPARE(finished.size(), 0);
    }

    // Closing the document while the file is still read and its drawings made: the
    // import ends quietly and the reader stops.
    void closingTheDocumentWhileReading()
    {
        const QString file = writeFile(dir, "closing.svg", randomSvg(8, 60000, false, false).text);
        auto s = std::make_unique<svgtest::DispatchScene>();
        PromptRecorder rec;
        QSignalSpy finished(&s->dispatch, &SvgImageImportDispatch::svgImportFinished);
        QPointer<MV_QGraphicsScene> scene = s->scene.get();
        s->dispatch.importSvgFile(file);
        // Until the drawing being read is in the scene, unseen.
        untilGroupCame(*scene);
        QVERIFY(finished.isEmpty());
        s->scene.reset();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QVERIFY(rec.messages.isEmpty());
        // The wait box does not stay on screen.
        QVERIFY(!s->dispatch.svgWaitBox);
        // The reader has stopped: its thread object goes.
        QTRY_VERIFY_WITH_TIMEOUT(s->dispatch.findChildren<SVGParser *>().isEmpty(), 20000);
    }

    // The same for a DXF drawing whose drawings are still being made and taken.
    void closingTheDocumentWhileDxfComesIn()
    {
        QByteArray lines = "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 60000; ++i) {
            lines += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i % 250 * 4) + "\n20\n" + QByteArray::number(i / 250 * 4)
                     + "\n11\n" + QByteArray::number(i % 250 * 4 + 2) + "\n21\n" + QByteArray::number(i / 250 * 4 + 1) + "\n";
        }
        lines += "0\nENDSEC\n0\nEOF\n";
        const QString file = writeFile(dir, "closing.dxf", lines);
        auto scene = std::make_unique<MV_QGraphicsScene>(QRectF(0, 0, 1000, 1000));
        MV_QGraphicsScene *current = scene.get();
        DxfImportDispatch dispatch([&current] { return current; }, nullptr, nullptr);
        PromptRecorder rec;
        QSignalSpy finished(&dispatch, &DxfImportDispatch::dxfImportFinished);
        dispatch.importDxfFile(file);
        untilGroupCame(*scene);
        QVERIFY(finished.isEmpty());
        current = nullptr;
        scene.reset();
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(!dispatch.dxfWaitBox);
    }

    // An undo while a long drawing is still read undoes the step before; the drawing
    // then lands as its own step.
    void undoWhileReading()
    {
        const QString file = writeFile(dir, "undo.svg", randomSvg(9, 60000, false, false).text);
        svgtest::DispatchScene s;
        PromptRecorder rec;
        MV_GroupItem *before = createImportedGroup({svgtest_rect()}, QStringLiteral("before"));
        s.addSelected(before);
        QSignalSpy finished(&s.dispatch, &SvgImageImportDispatch::svgImportFinished);
        s.dispatch.importSvgFile(file);
        untilGroupCame(*s.scene);
        QVERIFY(finished.isEmpty());
        s.scene->undoStack->undo();
        QVERIFY(!before->scene());
        QVERIFY(finished.wait(20000));
        QCOMPARE(s.scene->undoStack->count(), 1);
        QCOMPARE(s.topLevelObjects().size(), 1);
        QVERIFY(s.topLevelObjects().first() != before);
    }

private:
    // Runs the event loop until an unseen group (still unselectable) is in the scene.
    static void untilGroupCame(MV_QGraphicsScene &scene)
    {
        QElapsedTimer clock;
        clock.start();
        auto came = [&scene] {
            for (QGraphicsItem *item : scene.items()) {
                if (item->type() == ItemType::Group && !(item->flags() & QGraphicsItem::ItemIsSelectable))
                    return true;
            }
            return false;
        };
        while (!came() && clock.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        QVERIFY(came());
    }

    static QPainterPath svgtest_rect()
    {
        QPainterPath p;
        p.addRect(0, 0, 3, 3);
        return p;
    }
};

VT_REGISTER_TEST(TestStreamedImport);
#include "tst_streamedimport.moc"
