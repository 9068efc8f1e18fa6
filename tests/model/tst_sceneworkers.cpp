#include "modelfixture.h"
#include "testregistry.h"

#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "model/sceneworkers.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <memory>
#include <utility>

using namespace modeltest;

class TestSceneWorkers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        quietDebugOutput();
        qRegisterMetaType<QList<MV_PlotObject *>>("QList<MV_PlotObject *>");
        qRegisterMetaType<Qt::KeyboardModifiers>("Qt::KeyboardModifiers");
    }

    void unGroupClonesArriveInTheGuiThread()
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        auto *image = new MV_ImageItem(picture, "Pic", QTransform::fromTranslate(20, 0));
        auto *inner = new MV_GroupItem({new MV_DrawingItem(rectPath(0, 0, 5, 5), "E", QTransform())}, "H", QTransform());
        MV_GroupItem group({new MV_DrawingItem(rectPath(0, 0, 10, 10), "D", QTransform::fromTranslate(3, 4)), inner, image},
                           "G", QTransform());

        auto *thread = new UnGroupThread(
            {group.allChildren.at(0), group.allChildren.at(1), group.allChildren.at(2)});
        QList<MV_PlotObject *> clones;
        connect(thread, &UnGroupThread::resultReady, this, [&](QList<MV_PlotObject *> result) { clones = result; });
        QPointer<UnGroupThread> guard(thread);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        QTRY_COMPARE(clones.size(), 3);
        QTRY_VERIFY(guard.isNull());

        QStringList names;
        for (MV_PlotObject *clone : clones) {
            names << clone->name;
            QCOMPARE(clone->thread(), QCoreApplication::instance()->thread());
        }
        QCOMPARE(names, QStringList({"D-Copy", "H-Copy", "Pic-Copy"}));
        auto *groupClone = static_cast<MV_GroupItem *>(clones.at(1));
        QCOMPARE(groupClone->allChildren.first()->thread(), QCoreApplication::instance()->thread());
        QCOMPARE(groupClone->allChildren.first()->name, QStringLiteral("E"));
        QCOMPARE(clones.at(0)->sceneBoundingRect(), group.allChildren.at(0)->sceneBoundingRect());

        // Pixmaps and thumbnails were left for the GUI thread.
        auto *imageClone = static_cast<MV_ImageItem *>(clones.at(2));
        QVERIFY(imageClone->guiWorkPending);
        finishGuiWork(clones);
        QVERIFY(!imageClone->guiWorkPending);
        QVERIFY(!imageClone->thumbnail().isNull());
        QVERIFY(!clones.at(0)->thumbnail().isNull());
        qDeleteAll(clones);
    }

    void manyClonesAreMadeInPartsInTheSourcesOrder()
    {
        // Enough objects, the members of groups counted, for a few workers to make parts of
        // them: every kind among them, each copy in its place and in the GUI thread.
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        QList<MV_PlotObject *> members;
        for (int i = 0; i < 7000; ++i) {
            const QTransform at = QTransform::fromTranslate(i % 100, i / 100);
            const QString name = QString::number(i);
            if (i % 997 == 1)
                members << new MV_TextItem(QStringLiteral("T"), name, at);
            else if (i % 499 == 2)
                members << new MV_ImageItem(picture, name, at);
            else if (i % 50 == 3)
                members << new MV_GroupItem({new MV_DrawingItem(rectPath(0, 0, 1, 2), "A", QTransform()),
                                             new MV_DrawingItem(rectPath(0, 0, 2, 1), "B", QTransform())},
                                            name, at);
            else
                members << new MV_DrawingItem(rectPath(0, 0, 1 + i % 3, 1), name, at);
        }
        MV_GroupItem group(members, "G", QTransform());
        QList<QGraphicsItem *> items;
        for (MV_PlotObject *member : qAsConst(group.allChildren))
            items << member;

        auto *thread = new UnGroupThread(items);
        QList<MV_PlotObject *> clones;
        connect(thread, &UnGroupThread::resultReady, this, [&](QList<MV_PlotObject *> result) { clones = result; });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        QTRY_COMPARE_WITH_TIMEOUT(clones.size(), members.size(), 20000);
        finishGuiWork(clones);

        QThread *gui = QCoreApplication::instance()->thread();
        for (int i = 0; i < clones.size(); ++i) {
            MV_PlotObject *copy = clones.at(i), *source = group.allChildren.at(i);
            QCOMPARE(copy->type(), source->type());
            QCOMPARE(copy->name, source->name + QStringLiteral("-Copy"));
            QCOMPARE(copy->sceneBoundingRect(), source->sceneBoundingRect());
            QCOMPARE(copy->thread(), gui);
            if (copy->type() == ItemType::Group) {
                for (MV_PlotObject *child : qAsConst(static_cast<MV_GroupItem *>(copy)->allChildren))
                    QCOMPARE(child->thread(), gui);
            } else if (copy->type() == ItemType::Text) {
                QCOMPARE(static_cast<MV_TextItem *>(copy)->textItem->thread(), gui);
                QCOMPARE(static_cast<MV_TextItem *>(copy)->textItem->toPlainText(), QStringLiteral("T"));
            }
        }
        qDeleteAll(clones);
    }

    // A text copied by a worker is laid out there, with that worker's fonts, and made anew in
    // the GUI thread. The worker lets go of its fonts as it ends: its document, deleted here
    // meanwhile, freed the same font data in both threads at once, and repeated ungroups of a
    // group holding a text corrupted the heap. It goes once the worker has ended.
    void aWorkersTextDocumentGoesAfterTheWorker_data()
    {
        QTest::addColumn<bool>("threadObjectDeletedAtItsEnd");
        QTest::newRow("thread object kept") << false;
        QTest::newRow("thread object deleted as it ends") << true;
    }

    void aWorkersTextDocumentGoesAfterTheWorker()
    {
        QFETCH(bool, threadObjectDeletedAtItsEnd);
        MV_TextItem text("Label", "T", QTransform::fromTranslate(5, 20));
        const CloneSource source = cloneSourceOf(&text);
        QSemaphore handedOver, mayEnd;
        QList<MV_PlotObject *> made;
        QThread *worker = QThread::create([&] {
            made = buildClones({source});
            moveToGuiThread(made);
            handedOver.release();
            mayEnd.acquire();
        });
        QPointer<QThread> guard(worker);
        if (threadObjectDeletedAtItsEnd)
            connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start();
        handedOver.acquire();

        QCOMPARE(made.size(), 1);
        auto *copy = static_cast<MV_TextItem *>(made.first());
        QPointer<QTextDocument> laidOutThere(copy->textItem->document());
        bool workerHadEnded = false;
        connect(laidOutThere, &QObject::destroyed, this,
                [&] { workerHadEnded = !guard || guard->wait(0); });
        finishGuiWork(made);
        QVERIFY(copy->textItem->document() != laidOutThere);
        QCOMPARE(copy->textItem->toPlainText(), QStringLiteral("Label"));
        QCOMPARE(copy->sceneBoundingRect(), text.sceneBoundingRect());
        QVERIFY(laidOutThere);

        mayEnd.release();
        QTRY_VERIFY(laidOutThere.isNull());
        QVERIFY(workerHadEnded);
        if (threadObjectDeletedAtItsEnd) {
            QTRY_VERIFY(guard.isNull());
        } else {
            worker->wait();
            delete worker;
        }
        qDeleteAll(made);
    }

    void groupCloneWithAnImageKeepsItsBounds()
    {
        // The image's pixmap only exists once the GUI thread made it; the group around
        // it must then take its size.
        QImage picture(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        auto *image = new MV_ImageItem(picture, "Pic", QTransform::fromTranslate(50, 40));
        auto *inner = new MV_GroupItem({new MV_DrawingItem(rectPath(0, 0, 5, 5), "E", QTransform()), image}, "H",
                                       QTransform());
        auto *wrapper = new MV_GroupItem({inner}, "W", QTransform::fromTranslate(7, 9));
        MV_GroupItem group({wrapper}, "G", QTransform());

        auto *thread = new UnGroupThread({wrapper});
        QList<MV_PlotObject *> clones;
        connect(thread, &UnGroupThread::resultReady, this, [&](QList<MV_PlotObject *> result) { clones = result; });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        QTRY_COMPARE(clones.size(), 1);
        finishGuiWork(clones);

        auto *wrapperClone = static_cast<MV_GroupItem *>(clones.first());
        QCOMPARE(wrapperClone->sceneBoundingRect(), wrapper->sceneBoundingRect());
        QCOMPARE(wrapperClone->allChildren.first()->sceneBoundingRect(), inner->sceneBoundingRect());
        qDeleteAll(clones);
    }

    void unGroupThreadReadsOnlyWhatItTookAtConstruction()
    {
        auto *drawing = new MV_DrawingItem(rectPath(0, 0, 10, 10), "D", QTransform::fromTranslate(5, 5));
        auto *thread = new UnGroupThread({drawing});
        // The source changes and goes away before the thread runs; the copy is the one
        // the user asked for and nothing reads freed memory.
        drawing->setTransform(QTransform::fromTranslate(500, 500));
        delete drawing;
        QList<MV_PlotObject *> clones;
        connect(thread, &UnGroupThread::resultReady, this, [&](QList<MV_PlotObject *> result) { clones = result; });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start();
        QTRY_COMPARE(clones.size(), 1);
        QCOMPARE(clones.first()->name, QStringLiteral("D-Copy"));
        QCOMPARE(clones.first()->sceneTransform(), QTransform::fromTranslate(5, 5));
        qDeleteAll(clones);
    }

    void hideWorkerSignalsInOrder()
    {
        auto *worker = new HidePlotObjectsWorker({});
        auto *thread = new QThread;
        worker->moveToThread(thread);
        QStringList order;
        connect(worker, &HidePlotObjectsWorker::processingComplete, this, [&] { order << "processingComplete"; });
        connect(worker, &HidePlotObjectsWorker::finished, this, [&] { order << "finished"; });
        connect(thread, &QThread::started, worker, &HidePlotObjectsWorker::process);
        connect(worker, &HidePlotObjectsWorker::finished, thread, &QThread::quit);
        connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        QPointer<QThread> threadGuard(thread);
        QPointer<HidePlotObjectsWorker> workerGuard(worker);
        thread->start(QThread::InheritPriority);
        QTRY_COMPARE(order, QStringList({"processingComplete", "finished"}));
        QTRY_VERIFY(threadGuard.isNull() && workerGuard.isNull());
    }

    // Given what the objects to group are made of, the worker makes the group of their copies off
    // the GUI thread and hands it over living in the GUI thread before it signals.
    void hideWorkerMakesTheGroupOfCopies()
    {
        const QList<QPainterPath> paths{rectPath(0, 0, 5, 5), rectPath(0, 0, 2, 8)};
        const QList<QTransform> transforms{QTransform::fromTranslate(10, 0), QTransform().rotate(90)};
        auto *worker = new HidePlotObjectsWorker({});
        worker->paths = paths;
        worker->transforms = transforms;
        worker->plotMode = 2;
        auto *thread = new QThread;
        worker->moveToThread(thread);
        MV_GroupItem *group = nullptr;
        connect(worker, &HidePlotObjectsWorker::processingComplete, this,
                [&, made = worker->group] { group = std::exchange(*made, nullptr); });
        connect(thread, &QThread::started, worker, &HidePlotObjectsWorker::process);
        connect(worker, &HidePlotObjectsWorker::finished, thread, &QThread::quit);
        connect(thread, &QThread::finished, worker, &QObject::deleteLater);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        thread->start(QThread::InheritPriority);
        QTRY_VERIFY(group);
        std::unique_ptr<MV_GroupItem> owned(group);
        QCOMPARE(group->thread(), qApp->thread());
        QCOMPARE(group->name, QStringLiteral("Grouped Object"));
        QCOMPARE(group->plotMode, 2);
        QCOMPARE(group->allChildren.size(), 2);
        for (int i = 0; i < 2; ++i) {
            MV_PlotObject *copy = group->allChildren.at(i);
            QCOMPARE(copy->thread(), qApp->thread());
            QCOMPARE(copy->name, QStringLiteral("Grouped Path: Path %1 of 2").arg(i + 1));
            QCOMPARE(copy->path(), paths.at(i));
            QCOMPARE(copy->transform(), transforms.at(i));
            QCOMPARE(copy->plotMode, 2);
        }
    }

    void unusedWorkers()
    {
        PolygonWorker polygons(QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(1, 0), QPointF(1, 1)}), Qt::ShiftModifier);
        QSignalSpy created(&polygons, &PolygonWorker::polygonCreated);
        polygons.processPolygon();
        QCOMPARE(created.size(), 1);
        QCOMPARE(created.first().at(0).value<QPainterPath>().elementCount(), 3);

        Document doc;
        auto *a = new MV_DrawingItem(rectPath(0, 0, 5, 5), "A", QTransform());
        doc.scene->addPlotObject(a);
        DeleteWorker deleter(doc.scene.get(), {a});
        QSignalSpy done(&deleter, &DeleteWorker::finished);
        deleter.process();
        QCOMPARE(done.size(), 1);
        QVERIFY(!a->scene());
        QCOMPARE(doc.tree->topLevelItemCount(), 0);
        delete a;
    }
};
VT_REGISTER_TEST(TestSceneWorkers);
#include "tst_sceneworkers.moc"
