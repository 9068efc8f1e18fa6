// Files that are no regular files (a named pipe, above all) and large files that are no
// documents: every way of opening or importing a file refuses them at once, with a message that
// names the file, and the window never waits on them.
#include "app/mainmenu.h"
#include "controller/importdispatch_dxf.h"
#include "controller/importdispatch_svgimage.h"
#include "io/intelhex.h"
#include "model/libraryfiles.h"
#include "model/plotproperties.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Lets whoever waits to read the pipe go on: it gets a writer, and at once the end of the data.
void releasePipeReaders(const QString &pipe)
{
    const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

// The bytes this process has read so far, from files and sockets alike; -1 when unknown.
qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

// Watches from a thread of its own that the work on a named pipe is done within ten seconds.
// When it is not (the GUI thread or a reader waits in the pipe, which with no writer is for
// good), it notes the stall and lets the readers of the pipe go, so that a failing test ends
// instead of hanging. The wait is long so that a busy machine's slow work is not taken for it.
class PipeWatch
{
public:
    explicit PipeWatch(QString pipe) : m_pipe(std::move(pipe))
    {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; })) {
                m_stalled = true;
                releasePipeReaders(m_pipe);
            }
        });
    }
    ~PipeWatch()
    {
        done();
        // A reader that is still waiting (the work was refused too late) must not hang the rest.
        releasePipeReaders(m_pipe);
    }
    void done()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    bool stalled() const { return m_stalled; }

private:
    QString m_pipe;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_stalled{false};
};

// Collects the warnings written while it lives (readers with no box of their own write theirs).
class WarningCollector
{
public:
    WarningCollector() { s_previous = qInstallMessageHandler(&WarningCollector::handle); }
    ~WarningCollector() { qInstallMessageHandler(s_previous); }
    static QStringList warnings;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type == QtWarningMsg)
            warnings << text;
        s_previous(type, context, text);
    }
    static QtMessageHandler s_previous;
};
QStringList WarningCollector::warnings;
QtMessageHandler WarningCollector::s_previous = nullptr;

// What refuses the file: names it and says it is no regular file.
bool refuses(const QString &text, const QString &fileName)
{
    return text.contains(QLatin1Char('"') + fileName + QLatin1Char('"')) && text.contains(QStringLiteral("named pipe"))
           && text.contains(QStringLiteral("not a regular file"));
}

} // namespace

class TestControllerSpecialFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

    QString refusalShown(const PromptRecorder &prompts, const QString &fileName) const
    {
        for (const Prompt::Message &message : prompts.messages) {
            if (refuses(message.text, fileName))
                return message.text;
        }
        return QString();
    }

private slots:
    void init() { app.reset(new ControllerFixture); }
    void cleanup() { app.reset(); }

    // A named pipe waits for a writer when it is opened, and one never comes: each way in refuses
    // it before opening it. The window's ways say so in a box; the readers below them return the
    // refusal to their callers, which note it.
    void namedPipeIsRefusedEverywhere_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("File > Open") << "open" << "x.vtd";
        QTest::newRow("Add SVG") << "svg" << "x.svg";
        QTest::newRow("Add DXF") << "dxf" << "x.dxf";
        QTest::newRow("Add Images") << "image" << "x.png";
        QTest::newRow("library item") << "library" << "x.vtdl";
        QTest::newRow("custom library item") << "custom" << "x.vtl";
        QTest::newRow("preset") << "preset" << "x.vtp";
        QTest::newRow("firmware") << "firmware" << "x.hex";
    }
    void namedPipeIsRefusedEverywhere()
    {
        QFETCH(QString, way);
        QFETCH(QString, fileName);
        QTemporaryDir dir;
        const QString pipe = dir.filePath(fileName);
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

        PromptRecorder prompts;
        const int tabsBefore = app->tabs()->count();
        const int itemsBefore = app->central()->currentScene->items().size();
        QString refusal;
        {
            PipeWatch watch(pipe);
            if (way == QLatin1String("open") || way == QLatin1String("svg") || way == QLatin1String("dxf")
                || way == QLatin1String("image")) {
                MainMenu *menu = app->menu();
                QAction *action = way == QLatin1String("open")  ? menu->openAction
                                  : way == QLatin1String("svg") ? menu->addSVGAction
                                  : way == QLatin1String("dxf") ? menu->addDXFAction
                                                                : menu->addImageAction;
                prompts.fileAnswers << QStringList{pipe};
                action->trigger();
                // The SVG and DXF readers work in threads of their own: their wait box must not
                // stay up either.
                QTRY_VERIFY_WITH_TIMEOUT(!refusalShown(prompts, fileName).isEmpty(), 1000);
                QVERIFY(!app->central()->svgImageImportDispatch->svgWaitBox);
                QVERIFY(!app->central()->dxfImportDispatch->dxfWaitBox);
                refusal = refusalShown(prompts, fileName);
            } else if (way == QLatin1String("library") || way == QLatin1String("custom")) {
                const libraryfiles::ReadResult read = way == QLatin1String("library")
                                                          ? libraryfiles::readItemFile(pipe, libraryfiles::AnyKind)
                                                          : libraryfiles::readCustomFile(pipe, libraryfiles::AnyKind);
                QCOMPARE(int(read.status), int(libraryfiles::ReadResult::OpenFailed));
                QVERIFY(read.objects.isEmpty());
                refusal = read.errorString;
            } else if (way == QLatin1String("preset")) {
                WarningCollector::warnings.clear();
                WarningCollector collector;
                QVERIFY(!readPlotPropertiesFile(pipe));
                refusal = WarningCollector::warnings.join(QLatin1Char('\n'));
            } else {
                const intelhex::Result result = intelhex::convertFile(pipe, dir.filePath(QStringLiteral("x.bin")));
                QVERIFY(!result.ok);
                QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.bin"))));
                refusal = result.describe();
            }
            watch.done();
            QVERIFY2(!watch.stalled(), "the work waited on the pipe");
        }
        QVERIFY2(refuses(refusal, fileName), qPrintable(refusal));
        // Nothing was opened or added.
        QCOMPARE(app->tabs()->count(), tabsBefore);
        QCOMPARE(app->central()->currentScene->items().size(), itemsBefore);
    }

    // A large file of zeros picked with "All Files": it starts with no record the reader knows,
    // so it is refused at once, not scanned to its end, and no tab is made for it, not even for
    // a moment.
    void largeFileOfZerosIsRefusedAtOnce()
    {
        PromptRecorder prompts;
        const QString path = app->dir() + QStringLiteral("/zeros.vtd");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Sparse: cheap to make, and read as zeros.
            QVERIFY(file.resize(200 * 1024 * 1024));
        }
        const int tabsBefore = app->tabs()->count();
        prompts.fileAnswers << QStringList{path};
        const qint64 readBefore = bytesRead();
        QSignalSpy tabChanges(app->tabs(), &QTabWidget::currentChanged);
        app->menu()->openAction->trigger();
        QTRY_VERIFY(
            prompts.sawText(QStringLiteral("The file \"zeros.vtd\" is not a Vantrel document. Nothing was opened.")));
        // At once: from its first bytes, not after reading all 200 MB of it.
        const qint64 read = bytesRead() - readBefore;
        QVERIFY2(readBefore >= 0 && read < 16 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes read").arg(read)));
        QCOMPARE(app->tabs()->count(), tabsBefore);
        QCOMPARE(tabChanges.count(), 0);
        QVERIFY(app->tabsConsistent());
    }
};
VT_REGISTER_TEST(TestControllerSpecialFiles);
#include "tst_controller_specialfiles.moc"
