#include "controller/documentsave.h"

#include "model/documenthistory.h"
#include "model/itemstream.h"
#include "model/itemtypes.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/sceneimport.h"
#include "platform/savefile.h"
#include "platform/threadstart.h"
#include "widgets/waitbox.h"

#include <QApplication>
#include <QDataStream>
#include <QDebug>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <QVector>
#include <QWidget>
#include <QtConcurrent>

#include <atomic>
#include <deque>
#include <exception>
#include <new>

namespace documentsave {

const char *const WaitBoxTitle = "Saving";

namespace {

std::atomic<WorkerHook> workerHook{nullptr};
bool underWay = false;

// The records copied, in file order: a deque, as a list of hundreds of thousands that grows by
// moving them all to a larger block took a turn of its own at each growth.
using Records = std::deque<ItemRecordCopy>;

// Lets go of records in the window's thread a slice per turn, the last first: each takes a
// little (its shares of the objects' data), hundreds of thousands took a turn of their own.
// Goes itself once all are gone.
class RecordRelease : public QObject
{
public:
    explicit RecordRelease(Records records) : QObject(QCoreApplication::instance()), m_records(std::move(records))
    {
        m_turns.setInterval(1);
        connect(&m_turns, &QTimer::timeout, this, [this] {
            QElapsedTimer clock;
            clock.start();
            while (!m_records.empty()) {
                for (int i = 0; i < 64 && !m_records.empty(); ++i)
                    m_records.pop_back();
                if (clock.elapsed() >= SceneImport::SliceMilliseconds)
                    return;
            }
            m_turns.stop();
            deleteLater();
        });
        m_turns.start();
    }

private:
    Records m_records;
    QTimer m_turns;
};

// One thread of its own: other work filling the global pool does not hold a save up.
QThreadPool *writer()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
        platform::giveWorkerStacks(pool);
    }
    return pool;
}

// The worker: the copies go to the file, which replaces the old one only once it is complete
// and on the disk.
Result writeRecords(const QString &path, const Records &records)
{
    if (const WorkerHook hook = workerHook.load())
        hook();
    Result result;
    try {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            result.outcome = CannotOpen;
            result.error = file.errorString();
            return result;
        }
        QDataStream out(&file);
        out.setVersion(QDataStream::Qt_5_6);
        for (const ItemRecordCopy &record : records) {
            out << record;
            if (out.status() != QDataStream::Ok)
                break;
        }
        if (out.status() != QDataStream::Ok) {
            result.outcome = NotWritten;
            result.error = file.errorString();
            file.cancelWriting();
        } else {
            result.outcome = platform::commitCompletely(file, &result.error) ? Saved : NotWritten;
        }
    } catch (const std::bad_alloc &) {
        // The unfinished file goes with its QSaveFile; the old one stays.
        result.outcome = NotWritten;
        result.error = QStringLiteral("not enough memory");
    } catch (const std::exception &e) {
        result.outcome = NotWritten;
        result.error = QString::fromLocal8Bit(e.what());
    } catch (...) {
        result.outcome = NotWritten;
        result.error = QStringLiteral("an unexpected failure");
    }
    return result;
}

// Keeps the user's input from the window while it lives: the document stays as it is being
// saved. Only the wait box takes input. A close of `window` is remembered.
class InputHold : public QObject
{
public:
    explicit InputHold(QWidget *window) : window(window) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }

    QPointer<QWidget> window;
    QPointer<QWidget> waitBox;
    bool closeAsked = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Close:
            if (watched != window || !window)
                return false;
            closeAsked = true;
            event->ignore();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::InputMethod:
            break;
        default:
            return false;
        }
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && waitBox && (widget == waitBox || waitBox->isAncestorOf(widget)))
            return false;
        return true;
    }
};

// Copies the records of the scene's objects in document order, a slice at a time; starts over
// when the document changes meanwhile.
class RecordCopy
{
public:
    explicit RecordCopy(MV_QGraphicsScene *scene) : scene(scene) { restart(); }

    // Copies for up to `milliseconds`; true once all are copied.
    bool copySlice(int milliseconds)
    {
        if (history()->changes() != changesAtStart)
            restart();
        QElapsedTimer clock;
        clock.start();
        int sinceLook = 0;
        while (!frames.isEmpty()) {
            Frame &frame = frames.last();
            if (frame.next == frame.objects.size()) {
                frames.removeLast();
                continue;
            }
            MV_PlotObject *object = frame.objects.at(frame.next++);
            // Only a change of the document frees one of its objects, and that starts over.
            if (!object) {
                restart();
                continue;
            }
            records.push_back(copyItemRecord(object));
            if (object->type() == ItemType::Group)
                push(storedMembers(static_cast<MV_GroupItem *>(object)));
            if (++sinceLook == 64) {
                sinceLook = 0;
                if (clock.elapsed() >= milliseconds)
                    return frames.isEmpty();
            }
        }
        return true;
    }

    DocumentHistory *history() const { return scene->undoStack; }

    QPointer<MV_QGraphicsScene> scene;
    Records records;
    quint64 changesAtStart = 0;

private:
    struct Frame
    {
        QVector<QPointer<MV_PlotObject>> objects;
        int next = 0;
    };

    void push(const QList<MV_PlotObject *> &objects)
    {
        Frame frame;
        frame.objects.reserve(objects.size());
        for (MV_PlotObject *object : objects)
            frame.objects.append(object);
        frames.append(std::move(frame));
    }

    void restart()
    {
        changesAtStart = history()->changes();
        if (!records.empty())
            new RecordRelease(std::move(records));
        records = Records();
        frames.clear();
        push(storedObjects(scene));
    }

    QVector<Frame> frames;
};

} // namespace

bool saving()
{
    return underWay;
}

void setWorkerHook(WorkerHook hook)
{
    workerHook.store(hook);
}

Result save(MV_QGraphicsScene *scene, const QString &path, QWidget *window, const QString &documentName,
            bool putOffClose)
{
    Q_ASSERT(!underWay);
    underWay = true;
    InputHold hold(window);
    QEventLoop loop;
    bool done = false;
    Result result;

    QTimer waitBoxTimer;
    waitBoxTimer.setSingleShot(true);
    QPointer<QMessageBox> waitBox;
    QObject::connect(&waitBoxTimer, &QTimer::timeout, [&] {
        waitBox = WaitBox::open(window, QString::fromLatin1(WaitBoxTitle),
                                QObject::tr("Please wait, saving \"%1\"...").arg(documentName), QMessageBox::NoButton, true);
        hold.waitBox = waitBox.data();
    });
    waitBoxTimer.start(WaitBoxAfterMilliseconds);

    RecordCopy copy(scene);
    // The copies the worker writes; they go in this thread once it has ended (a picture shown
    // on a canvas is let go where it was shown), a slice per turn.
    Records copied;
    QFutureWatcher<Result> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, [&] {
        result = watcher.result();
        done = true;
        loop.quit();
    });
    QTimer slices;
    slices.setInterval(1);
    QObject::connect(&slices, &QTimer::timeout, [&] {
        if (!copy.scene) {
            slices.stop();
            result.outcome = Dropped;
            done = true;
            loop.quit();
            return;
        }
        if (!copy.copySlice(SceneImport::SliceMilliseconds))
            return;
        slices.stop();
        copied = std::move(copy.records);
        const Records *records = &copied;
        watcher.setFuture(QtConcurrent::run(writer(), [path, records] { return writeRecords(path, *records); }));
    });
    slices.start();
    // Each turn of the window's event loop goes on in here; a quit of the application asked for
    // meanwhile ends its loop once the save is over.
    while (!done)
        loop.exec();

    if (result.outcome != Dropped && copy.scene)
        result.changedMeanwhile = copy.history()->changes() != copy.changesAtStart;
    if (!copied.empty())
        new RecordRelease(std::move(copied));
    if (!copy.records.empty())
        new RecordRelease(std::move(copy.records));
    waitBoxTimer.stop();
    WaitBox::close(waitBox);
    underWay = false;
    if (hold.closeAsked && putOffClose && hold.window) {
        const QPointer<QWidget> closing = hold.window;
        QTimer::singleShot(0, closing, [closing] { closing->close(); });
    }
    qDebug() << "documentsave::save:" << path << "outcome" << result.outcome << result.error;
    return result;
}

} // namespace documentsave
