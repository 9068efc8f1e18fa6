// "Add DXF" and "SaveAs DXF" through the import dispatch, with a real scene and
// the reader thread.
#include "controller/importdispatch_dxf.h"
#include "io/dxfreaderthread.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_dxfsupport.h"

#include <QApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QWidget>

namespace {

// A one-line block, referenced `count` times by INSERTs 3 units apart (no two copies touch).
QByteArray lineInserts(int count)
{
    using namespace dxftest;
    // The line spans one unit each way from the block's base point at (0, 0), so an INSERT puts
    // its lower left end exactly where its own 10 and 20 groups say.
    const Groups block{{0, "BLOCK"}, {8, "0"}, {2, "L"}, {70, "0"}, {10, "0"}, {20, "0"},
                       {0, "LINE"},  {8, "0"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"},
                       {0, "ENDBLK"}, {8, "0"}};
    // The chop that follows cuts as many bytes as an encoded ENDSEC pair takes, so this text has
    // to end with that pair and without an EOF. The return statement puts both back after the
    // references.
    QByteArray dxf = file({}, {}, block, false);
    dxf.chop(int(text({{0, "ENDSEC"}}).size())); // the entities section stays open
    // One INSERT takes at most 32 bytes here (x up to 2997, y up to 597 for 200,000 copies), so 40
    // each spares the loop any regrowth.
    dxf.reserve(dxf.size() + count * 40);
    // Copies fill rows of 1000: number 1234 lands at x = 234 * 3 = 702 and y = 1 * 3 = 3.
    for (int i = 0; i < count; ++i)
        dxf += "0\nINSERT\n8\n0\n2\nL\n10\n" + QByteArray::number(i % 1000 * 3) + "\n20\n"
               + QByteArray::number(i / 1000 * 3) + '\n';
    return dxf + text({{0, "ENDSEC"}, {0, "EOF"}});
}

// `count` lines in the model space, 3 units apart: each stays an outline of its own.
QByteArray separateLines(int count)
{
    // No header and no blocks: the lines are counted as outlines of the model space itself, not as
    // copies made by a reference.
    QByteArray dxf = "0\nSECTION\n2\nENTITIES\n";
    dxf.reserve(count * 60);
    for (int i = 0; i < count; ++i) {
        const QByteArray x = QByteArray::number(i % 1000 * 3), y = QByteArray::number(i / 1000 * 3);
        dxf += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n11\n" + x + ".5\n21\n" + y + ".5\n";
    }
    return dxf + "0\nENDSEC\n0\nEOF\n";
}

// A block of one polyline of `vertices` points, inserted `copies` times.
QByteArray longPolylineCopies(int vertices, int copies)
{
    using namespace dxftest;
    // Group 90 announces the number of vertices, so it has to agree with the number of 10/20 pairs
    // the loop below appends to the still open LWPOLYLINE.
    QByteArray block = text({{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {8, "0"}, {2, "P"}, {70, "0"},
                             {10, "0"}, {20, "0"}, {0, "LWPOLYLINE"}, {8, "0"},
                             {90, QByteArray::number(vertices)}, {70, "0"}});
    // The y alternates between 0 and 1, so no three neighbouring points lie on one line and every
    // vertex is a real corner.
    for (int i = 0; i < vertices; ++i)
        block += "10\n" + QByteArray::number(i) + "\n20\n" + QByteArray::number(i % 2) + '\n';
    block += text({{0, "ENDBLK"}, {8, "0"}, {0, "ENDSEC"}, {0, "SECTION"}, {2, "ENTITIES"}});
    // The zigzag is one unit high and the copies are 3 apart in y, so they never touch.
    for (int i = 0; i < copies; ++i)
        block += text({{0, "INSERT"}, {8, "0"}, {2, "P"}, {10, "0"}, {20, QByteArray::number(i * 3)}});
    return block + text({{0, "ENDSEC"}, {0, "EOF"}});
}

} // namespace

// Tests that import or export build their own scene and dispatch, so the undo and selection counts
// start from nothing. What they share is the temporary folder, where each test writes under a file
// name of its own; the rows of the budget test overwrite one file in turn.
class TestDxfDispatch : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    static bool runImport(DxfImportDispatch &dispatch, const QString &file)
    {
        // The spy has to be listening before the import starts. wait() counts only signals that
        // arrive while its event loop runs, so a finish emitted inside importDxfFile itself would
        // give false after 20 seconds, just like an import that never ends.
        QSignalSpy done(&dispatch, &DxfImportDispatch::dxfImportFinished);
        dispatch.importDxfFile(file);
        return done.wait(20000);
    }

private slots:
    void importAddsSelectedGroupsOwnedByGuiThread_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("blocks") << "blocks.dxf";
        QTest::newRow("text outlines made in the reader's thread") << "texts.dxf";
    }
    void importAddsSelectedGroupsOwnedByGuiThread()
    {
        QFETCH(QString, fixture);
        MV_QGraphicsScene scene(QRectF(0, 0, 610, 458));
        QWidget parent;
        // The dispatch asks for its scene through this callable, which holds a reference to the
        // local. Declared after the scene and the parent widget, the dispatch is destroyed before
        // both.
        DxfImportDispatch dispatch([&scene] { return &scene; }, &parent, nullptr);
        PromptRecorder rec;
        QVERIFY(runImport(dispatch, vt::testDataDir() + "/dxf/" + fixture));
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(!dispatch.dxfWaitBox);
        QList<MV_GroupItem *> groups;
        // items() lists nested items as well, so groups inside another group are skipped and only
        // top-level ones count.
        for (QGraphicsItem *i : scene.items()) {
            if (auto *g = dynamic_cast<MV_GroupItem *>(i); g && !g->parentItem())
                groups << g;
        }
        QCOMPARE(groups.size(), 1);
        MV_GroupItem *g = groups.first();
        // Qt delivers an object's events in the thread it lives in. A group left with the reader's
        // thread would get none once that thread has ended, so the group and its children are each
        // checked.
        QCOMPARE(g->thread(), qApp->thread());
        for (MV_PlotObject *child : g->allChildren)
            QCOMPARE(child->thread(), qApp->thread());
        // Without this the loop above would also pass on a group with no children.
        QVERIFY(!g->allChildren.isEmpty());
        QCOMPARE(g->plotMode, 2);
        QVERIFY(g->isSelected());
        QCOMPARE(scene.selectionList.size(), 1);
        // A single command on the stack means one undo takes back the whole import.
        QCOMPARE(scene.undoStack->count(), 1);
    }

    void unreadableFileShowsErrorButKeepsWhatWasRead()
    {
        QFile src(vt::testDataDir() + "/dxf/lines.dxf");
        QVERIFY(src.open(QIODevice::ReadOnly));
        QByteArray data = src.readAll();
        // The cut falls between a group code line and its value, so the last section never closes
        // and the EOF is gone too.
        data.truncate(data.lastIndexOf("ENDSEC")); // no end of file
        const QString cut = dir.filePath("cut.dxf");
        QFile out(cut);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(data);
        out.close();

        MV_QGraphicsScene scene(QRectF(0, 0, 610, 458));
        QWidget parent;
        DxfImportDispatch dispatch([&scene] { return &scene; }, &parent, nullptr);
        PromptRecorder rec;
        QVERIFY(runImport(dispatch, cut));
        // The message may come after the finish signal, so this keeps the event loop running until
        // it does or the time is up.
        QTRY_COMPARE(rec.messages.size(), 1);
        QVERIFY(rec.sawText("truncated"));
        QCOMPARE(scene.undoStack->count(), 1); // the lines read are still added
    }

    // The budget counts points and objects apart, each against its own limit: a drawing within
    // both is added whole; one beyond either is refused with a message naming that limit and
    // what went beyond it, and nothing of it is added.
    void budgetCountsPointsAndObjectsApart_data()
    {
        using namespace dxftest;
        QTest::addColumn<QByteArray>("dxf");
        QTest::addColumn<int>("drawings");  // added; 0: refused
        QTest::addColumn<QString>("named"); // in the refusal
        // 200,000 lines of 2 points make 400,000 points, within both limits.
        QTest::newRow("200,000 copies of a one-line block")
            << lineInserts(200000) << 200000 << QString();
        // 501 columns by 500 rows make 250,500 objects but only 501,000 points, so the object
        // limit alone is exceeded.
        QTest::newRow("a grid of copies beyond the object limit")
            << file({}, {{0, "INSERT"}, {8, "0"}, {2, "L"}, {10, "0"}, {20, "0"}, {70, "501"}, {71, "500"},
                         {44, "3"}, {45, "3"}},
                    {{0, "BLOCK"}, {8, "0"}, {2, "L"}, {70, "0"}, {10, "0"}, {20, "0"}, {0, "LINE"}, {8, "0"},
                     {10, "0"}, {20, "0"}, {11, "1"}, {21, "1"}, {0, "ENDBLK"}, {8, "0"}})
            << 0 << QStringLiteral("the block \"L\" inserted 250500 times would make more than the 250000 objects");
        // One outline more than the limit, which pins the boundary from above.
        QTest::newRow("outlines of the model space beyond the object limit")
            << separateLines(250001) << 0
            << QStringLiteral("its 250001 outlines would make more than the 250000 objects");
        // 201 copies of 100,000 points make 20,100,000, while 201 objects are far below their
        // limit; 200 copies would land exactly on 20,000,000.
        QTest::newRow("few copies beyond the point limit")
            << longPolylineCopies(100000, 201) << 0
            << QStringLiteral("the block \"P\" with the blocks it inserts would make more than the 20000000 points");
    }
    void budgetCountsPointsAndObjectsApart()
    {
        QFETCH(QByteArray, dxf);
        QFETCH(int, drawings);
        QFETCH(QString, named);
        const QString path = dir.filePath(QStringLiteral("budget.dxf"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(dxf) == dxf.size());
        out.close();

        MV_QGraphicsScene scene(QRectF(0, 0, 610, 458));
        QWidget parent;
        DxfImportDispatch dispatch([&scene] { return &scene; }, &parent, nullptr);
        PromptRecorder rec;
        // runImport is not used here: the large rows get 120 seconds, and the logging rules must
        // be restored between the wait and the first check.
        QSignalSpy done(&dispatch, &DxfImportDispatch::dxfImportFinished);
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); // a line per reference
        dispatch.importDxfFile(path);
        const bool finished = done.wait(120000);
        // The rules hold for the whole process, and a failing QVERIFY returns at once. Restoring
        // them first keeps later tests from running without debug output.
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(finished);
        QVERIFY(!dispatch.dxfWaitBox);
        QList<MV_GroupItem *> groups;
        for (QGraphicsItem *i : scene.items()) {
            if (auto *g = dynamic_cast<MV_GroupItem *>(i); g && !g->parentItem())
                groups << g;
        }
        if (drawings == 0) {
            QCOMPARE(rec.messages.size(), 1);
            QVERIFY2(rec.messages.first().text.contains(named), qPrintable(rec.messages.first().text));
            // Looks for plot objects of every kind, not just groups, so a stray outline left by a
            // refused import is found. Items that are not graphics objects give a null pointer,
            // which the cast passes on.
            for (QGraphicsItem *i : scene.items())
                QVERIFY(!qobject_cast<MV_PlotObject *>(i->toGraphicsObject()));
            QCOMPARE(scene.undoStack->count(), 0);
            return;
        }
        // value(0) copes with the empty list of the good case, where first() would not be allowed.
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.value(0).text));
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first()->allChildren.size(), drawings);
        QCOMPARE(scene.undoStack->count(), 1);
    }

    void readerDeletedWhileReadingFinishesFirst()
    {
        QByteArray data = "0\nSECTION\n2\nENTITIES\n";
        // The bulk is there to keep the thread busy until the owner goes; the lines repeat after
        // 3500, as x has 500 values and the length 7.
        for (int i = 0; i < 50000; ++i)
            data += "0\nLINE\n8\n0\n10\n" + QByteArray::number(i % 500) + "\n20\n0\n11\n"
                    + QByteArray::number(i % 500) + "\n21\n" + QByteArray::number(1 + i % 7) + "\n";
        data += "0\nENDSEC\n0\nEOF\n";
        const QString big = dir.filePath("big.dxf");
        QFile out(big);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(data);
        out.close();

        QList<MV_GroupItem *> groups;
        {
            QObject owner;
            auto *reader = new DXFReaderThread(big, &owner);
            // The direct connection stores the groups in the emitting thread. A queued call would
            // wait for this thread's event loop, which does not run before the reader is gone, and
            // would be dropped with it.
            connect(reader, &DXFReaderThread::dxfReadComplete, reader,
                    [&groups](const QList<MV_GroupItem *> &read) { groups = read; }, Qt::DirectConnection);
            reader->start();
            // Proves that the deletion below meets a running thread. Qt aborts the program when a
            // plain QThread is destroyed in that state, so the reader has to finish its run first.
            QVERIFY(reader->isRunning());
        } // the owner deletes the reader while it reads
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first()->thread(), qApp->thread());
        // No scene took these groups, so the test frees them.
        qDeleteAll(groups);
    }

    void exportWritesSelection()
    {
        MV_QGraphicsScene scene(QRectF(0, 0, 610, 458));
        QWidget parent;
        DxfImportDispatch dispatch([&scene] { return &scene; }, &parent, nullptr);
        QPainterPath rect;
        rect.addRect(QRectF(0, 0, 10, 20));
        auto *item = new MV_DrawingItem(rect, "r", QTransform::fromTranslate(50, 30));
        scene.addPlotObject(item);
        scene.selectItems({item});
        PromptRecorder rec;
        const QString target = dir.filePath("sel"); // ".dxf" is appended
        // The answer has to be queued before the export, which asks for the file name while it
        // runs.
        rec.fileAnswers << QStringList{target};
        dispatch.saveAsCurrentDocumentDXFToFile();
        QVERIFY(rec.sawText("Successfully exported objects to " + target + ".dxf."));
        QFile f(target + ".dxf");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // One LINE for each side of the rectangle. The line breaks in the pattern keep longer
        // names that contain LINE from counting.
        QCOMPARE(f.readAll().count("\nLINE\n"), 4);
    }

    void exportWithoutSelectionAsksForOne()
    {
        MV_QGraphicsScene scene(QRectF(0, 0, 610, 458));
        QWidget parent;
        DxfImportDispatch dispatch([&scene] { return &scene; }, &parent, nullptr);
        PromptRecorder rec;
        dispatch.saveAsCurrentDocumentDXFToFile();
        QVERIFY(rec.sawText("Please select one or more objects to export."));
        QVERIFY(rec.fileRequests.isEmpty());
    }
};

VT_REGISTER_TEST(TestDxfDispatch);
#include "tst_dxfdispatch.moc"
