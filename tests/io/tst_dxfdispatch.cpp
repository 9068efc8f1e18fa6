// "Add DXF" and "SaveAs DXF" through the import dispatch, with a real scene and
// the reader thread.
#include "controller/importdispatch_dxf.h"
#include "io/dxfreaderthread.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "promptrecorder.h"
#include "testregistry.h"

#include <QApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <QWidget>

class TestDxfDispatch : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    static bool runImport(DxfImportDispatch &dispatch, const QString &file)
    {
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
        DxfImportDispatch dispatch([&scene] { return &scene; }, &parent, nullptr);
        PromptRecorder rec;
        QVERIFY(runImport(dispatch, vt::testDataDir() + "/dxf/" + fixture));
        QVERIFY(rec.messages.isEmpty());
        QVERIFY(!dispatch.dxfWaitBox);
        QList<MV_GroupItem *> groups;
        for (QGraphicsItem *i : scene.items()) {
            if (auto *g = dynamic_cast<MV_GroupItem *>(i); g && !g->parentItem())
                groups << g;
        }
        QCOMPARE(groups.size(), 1);
        MV_GroupItem *g = groups.first();
        QCOMPARE(g->thread(), qApp->thread());
        for (MV_PlotObject *child : g->allChildren)
            QCOMPARE(child->thread(), qApp->thread());
        QVERIFY(!g->allChildren.isEmpty());
        QCOMPARE(g->plotMode, 2);
        QVERIFY(g->isSelected());
        QCOMPARE(scene.selectionList.size(), 1);
        QCOMPARE(scene.undoStack->count(), 1);
    }

    void unreadableFileShowsErrorButKeepsWhatWasRead()
    {
        QFile src(vt::testDataDir() + "/dxf/lines.dxf");
        QVERIFY(src.open(QIODevice::ReadOnly));
        QByteArray data = src.readAll();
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
        QTRY_COMPARE(rec.messages.size(), 1);
        QVERIFY(rec.sawText("truncated"));
        QCOMPARE(scene.undoStack->count(), 1); // the lines read are still added
    }

    void readerDeletedWhileReadingFinishesFirst()
    {
        QByteArray data = "0\nSECTION\n2\nENTITIES\n";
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
            connect(reader, &DXFReaderThread::dxfReadComplete, reader,
                    [&groups](const QList<MV_GroupItem *> &read) { groups = read; }, Qt::DirectConnection);
            reader->start();
            QVERIFY(reader->isRunning());
        } // the owner deletes the reader while it reads
        QCOMPARE(groups.size(), 1);
        QCOMPARE(groups.first()->thread(), qApp->thread());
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
        rec.fileAnswers << QStringList{target};
        dispatch.saveAsCurrentDocumentDXFToFile();
        QVERIFY(rec.sawText("Successfully exported objects to " + target + ".dxf."));
        QFile f(target + ".dxf");
        QVERIFY(f.open(QIODevice::ReadOnly));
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
