// Saving while the window goes on: in a shown window, File > Save writes the file the document
// writer writes, byte for byte; while the file is being written the user can change nothing
// (keys, shortcuts, the tabs' close buttons), a close of the window waits for the save and then
// closes, the close question's Save saves before the window goes, a change that comes in from
// the program meanwhile leaves the document unsaved, and a long save shows its wait box.
#include "controller/documentsave.h"
#include "model/documenthistory.h"
#include "model/itemstream.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "promptrecorder.h"
#include "tabclosebutton.h"
#include "testregistry.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"

#include <QBuffer>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

#include <atomic>
#include <functional>

namespace {

// The save's worker waits at its start until released; `held` says it is waiting.
std::atomic<bool> workerHeld{false};
std::atomic<bool> workerReleased{true};

void holdWorker()
{
    workerHeld = true;
    while (!workerReleased)
        QThread::msleep(1);
    workerHeld = false;
}

// Runs `step` in the event loop of the save about to start, once its worker is held there; the
// worker goes on after it. Until `ready` holds (when given) the step waits too.
void whileWorkerHeld(const std::function<void()> &step, const std::function<bool()> &ready = {})
{
    workerReleased = false;
    auto *poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [poll, step, ready] {
        if (!workerHeld || (ready && !ready()))
            return;
        poll->stop();
        poll->deleteLater();
        // A failed check in the step returns from it: the worker goes on all the same.
        struct Release
        {
            ~Release() { workerReleased = true; }
        } release;
        step();
    });
    poll->start();
}

QPainterPath rectPath(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

// What the document writer writes of the scene.
QByteArray writerBytes(MV_QGraphicsScene *scene)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_5_6);
    out << scene;
    return buffer.data();
}

} // namespace

class TestControllerSaving : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

    MV_QGraphicsScene *scene() const { return app->central()->currentScene; }
    QString file(const QString &name) const { return QDir(app->dir()).filePath(name); }

    // The current document saved as `name` through Save As, then edited by a new square.
    QString savedAndEdited(const QString &name)
    {
        PromptRecorder rec;
        app->addRect(QRectF(0, 0, 10, 10), QStringLiteral("first"));
        rec.fileAnswers << QStringList{file(name)};
        app->menu()->saveAsAction->trigger();
        scene()->selectItems({app->addRect(QRectF(20, 0, 10, 10), QStringLiteral("second"))});
        return file(name);
    }

private slots:
    void init()
    {
        app.reset(new ControllerFixture);
        app->window->resize(1200, 800);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        QApplication::setActiveWindow(app->window.get());
        documentsave::setWorkerHook(holdWorker);
    }

    void cleanup()
    {
        documentsave::setWorkerHook(nullptr);
        workerReleased = true;
        PromptRecorder rec;
        for (int i = 0; i < 20; ++i)
            rec.answers << QMessageBox::Discard;
        app.reset();
    }

    // Every kind of object, in a group and on its own, hidden, locked, turned: the saved file is
    // what the document writer writes, byte for byte.
    void savedFileIsTheWritersBytes()
    {
        QImage picture(40, 30, QImage::Format_Grayscale8);
        picture.fill(255);
        QPainter(&picture).fillRect(10, 8, 20, 14, Qt::black);
        scene()->addImageItem(picture, QStringLiteral("picture"), QTransform::fromTranslate(5, 60));
        scene()->addTextItem(QStringLiteral("Words"), QStringLiteral("text"), QTransform::fromTranslate(80, 10));
        QPainterPath curve(QPointF(0, 0));
        curve.cubicTo(0, 10, 10, 10, 10, 0);
        MV_DrawingItem *turned = scene()->addDrawingItem(curve, QStringLiteral("curve"));
        turned->setTransform(QTransform().rotate(30).scale(2, 1));
        app->addRect(QRectF(40, 40, 5, 5), QStringLiteral("hidden"))->setVisible(false);
        app->addRect(QRectF(50, 40, 5, 5), QStringLiteral("locked"))->setFlag(QGraphicsItem::ItemIsSelectable, false);
        auto *inner = new MV_GroupItem({new MV_DrawingItem(rectPath(30, 30, 20, 20), "a", QTransform()),
                                        new MV_TextItem(QStringLiteral("in a group"), "t", QTransform())},
                                       "inner", QTransform());
        scene()->addPlotObject(new MV_GroupItem(
            {inner, new MV_DrawingItem(rectPath(30, 60, 50, 15), "c", QTransform()),
             new MV_ImageItem(picture, QStringLiteral("member picture"), QTransform::fromTranslate(0, 90))},
            "outer", QTransform()));

        PromptRecorder rec;
        rec.fileAnswers << QStringList{file(QStringLiteral("every kind.vtd"))};
        app->menu()->saveAsAction->trigger();
        QVERIFY(rec.messages.isEmpty());
        const QByteArray saved = ControllerFixture::contentOf(file(QStringLiteral("every kind.vtd")));
        QVERIFY(saved.size() > 1000);
        QCOMPARE(saved, writerBytes(scene()));
        QVERIFY(scene()->undoStack->isClean());
    }

    // While the file is written, what the user does to the window changes nothing; done after
    // the save, the same works.
    void userChangesNothingWhileSaving_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Delete key") << "delete";
        QTest::newRow("Ctrl+Z") << "undo";
        QTest::newRow("Ctrl+N") << "new";
        QTest::newRow("Ctrl+S") << "save";
        QTest::newRow("tab's close button") << "close tab";
    }
    void userChangesNothingWhileSaving()
    {
        QFETCH(QString, how);
        const QString path = savedAndEdited(QStringLiteral("held.vtd"));
        const QByteArray expected = writerBytes(scene());
        Document *document = app->central()->currentDocument;
        const int objects = scene()->items().size();
        QWidget *canvas = app->central()->currentView->viewport();
        canvas->setFocus();
        PromptRecorder rec;
        rec.answers << QMessageBox::Discard;
        const auto act = [&] {
            if (how == QLatin1String("delete"))
                QTest::keyClick(canvas, Qt::Key_Delete);
            else if (how == QLatin1String("undo"))
                QTest::keyClick(canvas, Qt::Key_Z, Qt::ControlModifier);
            else if (how == QLatin1String("new"))
                QTest::keyClick(canvas, Qt::Key_N, Qt::ControlModifier);
            else if (how == QLatin1String("save"))
                QTest::keyClick(canvas, Qt::Key_S, Qt::ControlModifier);
            else
                QTest::mouseClick(tabCloseButton(app->tabs(), app->tabs()->currentIndex()), Qt::LeftButton);
        };
        int savesSeen = 0;
        whileWorkerHeld([&] {
            QVERIFY(documentsave::saving());
            const int tabs = app->tabs()->count();
            const int saves = rec.fileRequests.size();
            act();
            QCOMPARE(app->central()->currentDocument, document);
            QCOMPARE(app->tabs()->count(), tabs);
            QCOMPARE(scene()->items().size(), objects);
            QCOMPARE(rec.fileRequests.size(), saves);
            QVERIFY(rec.messages.isEmpty());
            ++savesSeen;
        });
        app->menu()->saveAction->trigger();
        QCOMPARE(savesSeen, 1);
        QVERIFY(!documentsave::saving());
        QCOMPARE(ControllerFixture::contentOf(path), expected);
        QVERIFY(scene()->undoStack->isClean());

        // The same done now takes effect.
        documentsave::setWorkerHook(nullptr);
        const quint64 changes = scene()->undoStack->changes();
        const int tabs = app->tabs()->count();
        QFile::remove(path);
        act();
        if (how == QLatin1String("delete") || how == QLatin1String("undo"))
            QVERIFY(scene()->undoStack->changes() > changes);
        else if (how == QLatin1String("new"))
            QCOMPARE(app->tabs()->count(), tabs + 1);
        else if (how == QLatin1String("save"))
            QCOMPARE(ControllerFixture::contentOf(path), expected);
        else
            QCOMPARE(app->tabs()->count(), tabs - 1);
    }

    // Quitting while a save runs: the window stays until the file is written, then closes
    // without a question (the document is saved); the close question's Save, with the window
    // closed once more while it writes, asks once and closes once it is saved.
    void quitWaitsForTheSave_data()
    {
        QTest::addColumn<bool>("fromQuestion");
        QTest::newRow("Ctrl+S, then the window's close") << false;
        QTest::newRow("the close question's Save, then the window's close") << true;
    }
    void quitWaitsForTheSave()
    {
        QFETCH(bool, fromQuestion);
        const QString path = savedAndEdited(QStringLiteral("quit.vtd"));
        const QByteArray expected = writerBytes(scene());
        PromptRecorder rec;
        rec.answers << QMessageBox::Save;
        bool stepRan = false;
        whileWorkerHeld([&] {
            app->window->close();
            QVERIFY(app->window->isVisible());
            QCOMPARE(rec.messages.size(), fromQuestion ? 1 : 0);
            stepRan = true;
        });
        if (fromQuestion)
            QVERIFY(app->window->close());
        else
            app->menu()->saveAction->trigger();
        QVERIFY(stepRan);
        QCOMPARE(ControllerFixture::contentOf(path), expected);
        QTRY_VERIFY(!app->window->isVisible());
        // One question at most: the close put off while the file was written found it saved.
        QCOMPARE(rec.messages.size(), fromQuestion ? 1 : 0);
    }

    // A change the program makes while the file is written (a result landing) is not in the
    // file, and the document stays unsaved.
    void changeWhileWritingLeavesTheDocumentUnsaved()
    {
        const QString path = savedAndEdited(QStringLiteral("changed.vtd"));
        const QByteArray expected = writerBytes(scene());
        whileWorkerHeld([&] { app->addRect(QRectF(40, 0, 10, 10), QStringLiteral("landed")); });
        app->menu()->saveAction->trigger();
        QCOMPARE(ControllerFixture::contentOf(path), expected);
        QVERIFY(!scene()->undoStack->isClean());
    }

    // A save that lasts shows the wait box, which goes when the save ends.
    void longSaveShowsTheWaitBox()
    {
        savedAndEdited(QStringLiteral("long.vtd"));
        const auto waitBox = [] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(widget);
                if (box && box->isVisible() && box->windowTitle() == QLatin1String(documentsave::WaitBoxTitle))
                    return box;
            }
            return static_cast<QMessageBox *>(nullptr);
        };
        QString text;
        whileWorkerHeld([&] { text = waitBox()->text(); }, [&] { return waitBox() != nullptr; });
        app->menu()->saveAction->trigger();
        QVERIFY(text.contains(QLatin1String("long.vtd")));
        QVERIFY(!waitBox());
        QVERIFY(scene()->undoStack->isClean());
    }
};

VT_REGISTER_TEST(TestControllerSaving);
#include "tst_controller_saving.moc"
