// Nothing the user made is lost: files that are no documents open nothing and are never written,
// a damaged document is never saved over without a new name, a failed save keeps the old file,
// and leaving the program asks for every document with unsaved changes.
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"
#include "model/document.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "widgets/mv_qaction.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <memory>

#include <csignal>
#include <sys/resource.h>

namespace {

// Gives an empty array both for a file that can't be opened and for one without content, so a test
// that must tell these apart also checks isEmpty() or QFile::exists().
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper alone: on a failure the test is marked failed, but
// the caller runs on. The file is closed as the helper returns, so the bytes are on disk before
// the program is asked to read them.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// While it lives, the process cannot write a file beyond `bytes`: writes fail as on a full disk.
class FileSizeLimit
{
public:
    // Lowers the soft limit only. The hard limit is carried over from m_old, which is what lets
    // the destructor raise the soft limit again without special rights.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // A write beyond the limit raises SIGXFSZ, whose default action ends the process. Ignored,
        // the signal leaves write() to fail with an error the program can handle, so this comes
        // before the limit is lowered.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit goes back first and the handler second, so the low limit is at no time in force
    // together with a handler that could end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

// Runs the whole application through its menu actions while a PromptRecorder supplies queued
// answers and records what was asked. A new window is made for each test and data row, but workDir
// is shared, so files written by one row are still there for the next.
class TestKeepingWork : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    // Working directory found at the start. It is restored before workDir, a member of this
    // object, removes its folder.
    QString oldDir;
    // Created in init() and destroyed in cleanup(), where a recorder is alive to answer the
    // questions that closing may raise.
    std::unique_ptr<MainWindow> window;

    MainMenu *menu() const { return window->mainMenu; }
    CentralWindowController *central() const { return window->controller->centralWindowController; }
    CentralWindow *tabs() const { return window->centralWidget->centralWindow; }
    // Read anew at each call, so it follows the current tab: after New Plot, Open or a closed tab
    // it can be a different scene.
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    QString path(const QString &name) const { return QDir(workDir.path()).filePath(name); }
    QString currentTabText() const { return tabs()->tabText(tabs()->currentIndex()); }

    // Adds a 10 by 10 square with its left edge at x. Callers step x by 20, which leaves a gap of
    // 10 between neighbours. The addition also makes the undo stack unclean, which is how the
    // tests get a modified document.
    MV_DrawingItem *addSquare(qreal x)
    {
        QPainterPath square;
        square.addRect(x, 0, 10, 10);
        return scene()->addDrawingItem(square, QStringLiteral("square"));
    }

    // A document of `squares` squares, saved through Save As under `name`.
    QString savedDocument(const QString &name, int squares)
    {
        // This recorder ends with the function, so the Save As request made here is not in the
        // counts of a recorder the caller creates afterwards.
        PromptRecorder rec;
        // The squares go into a new document, not into whatever tab is current, so the saved file
        // holds exactly the number asked for.
        menu()->newPlotAction->trigger();
        for (int i = 0; i < squares; ++i)
            addSquare(20 * i);
        // Answers have to be queued before the action is triggered, because the file request is
        // made and answered while trigger() runs.
        rec.fileAnswers << QStringList{path(name)};
        menu()->saveAsAction->trigger();
        return path(name);
    }

private slots:
    // The scratch folder becomes the working directory before the first window exists, so files
    // the program names relative to it land there and not in the developer's folder.
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        initApplicationResources();
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
    }

    void cleanupTestCase()
    {
        QDir::setCurrent(oldDir);
        QLoggingCategory::setFilterRules(QString());
    }

    // Qt Test calls this before each test function and again for each data row. The tests use
    // scene() without a check of their own, so a window that starts without a document is stopped
    // here.
    void init()
    {
        window.reset(new MainWindow());
        window->resize(1200, 800);
        QVERIFY(scene());
    }

    void cleanup()
    {
        // Whatever a test left unsaved is dropped without a question.
        PromptRecorder rec;
        // Twenty answers are more than the tests here need: the largest case leaves four documents
        // open, two of them modified.
        for (int i = 0; i < 20; ++i)
            rec.answers << QMessageBox::Discard;
        // The window must go while rec is still alive, since its destruction may ask about unsaved
        // documents.
        window.reset();
    }

    void fileThatIsNoDocumentOpensNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        // The sides are small enough that x * 7 reaches at most 252 and y * 11 at most 242, both
        // valid colour values. x * y goes up to 36 * 22 = 792 and is therefore wrapped, here to
        // 24.
        QImage photo(37, 23, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 7, y * 11, (x * y) % 256));
        // The images are encoded in memory, so the rows need no sample files. The format name also
        // gives the file name: "JPG" becomes photo.jpg.
        for (const char *format : {"JPG", "PNG"}) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QVERIFY(photo.save(&buffer, format));
            QTest::newRow(format) << QStringLiteral("photo.%1").arg(QString::fromLatin1(format).toLower()) << bytes;
        }
        // Whole words none of which names an object: a reader that skips unknown words ends cleanly.
        QTest::newRow("text of whole words") << QStringLiteral("notes.vtd") << QByteArray("twelve bytes");
    }
    // Offers the file through Open and then checks that nothing has moved: the same tabs, the same
    // current document, one message that names the file, and no document that has taken its path.
    // A final Save shows that the bytes on disk can't be reached by accident.
    void fileThatIsNoDocumentOpensNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString file = path(name);
        writeFile(file, bytes);
        PromptRecorder rec;
        const int tabsBefore = tabs()->count();
        Document *before = central()->currentDocument;

        rec.fileAnswers << QStringList{file};
        menu()->openAction->trigger();
        // Opening may still be going on when trigger() returns. The macro keeps the event loop
        // running until isOpening() turns false or its timeout passes; checks made earlier could
        // look at a half-finished state.
        QTRY_VERIFY(!central()->isOpening());
        QCOMPARE(tabs()->count(), tabsBefore);
        QCOMPARE(central()->currentDocument, before);
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY(rec.messages.first().text.contains(name));
        // A document that had taken this path would let a later plain Save write over the user's
        // file without a question.
        for (Document *document : central()->documents)
            QVERIFY(!CentralWindowController::isSameFile(document->filePath, file));

        // Save goes to the document that was current, which has no file yet: it asks for a name.
        const int asked = rec.fileRequests.size();
        // The one queued file answer was used up by Open, so this request gets none, and the file
        // must still hold its original bytes afterwards.
        menu()->saveAction->trigger();
        QCOMPARE(rec.fileRequests.size(), asked + 1);
        QCOMPARE(rec.fileRequests.last().kind, Prompt::FileRequest::SaveFile);
        QCOMPARE(contentOf(file), bytes);
    }

    // Damages a file the program itself wrote by cutting off its end, then follows the recovered
    // document through Save, a second Open, a close and a Save under a new name. The damaged bytes
    // are compared again after both saves.
    void damagedDocumentIsSavedOnlyUnderANewName()
    {
        const QString original = savedDocument(QStringLiteral("plate.vtd"), 2);
        const QByteArray whole = contentOf(original);
        // Guards the cut below: with more than 40 bytes, more than 20 remain after the last 20 are
        // taken off.
        QVERIFY(whole.size() > 40);
        // Cut into the second object.
        const QByteArray damaged = whole.left(whole.size() - 20);
        writeFile(original, damaged);
        // The saved document is closed first, so that no open tab holds this path when Open runs
        // and the file really is read from disk. It was saved a moment ago, so there are no
        // changes to ask about.
        emit tabs()->tabCloseRequested(tabs()->currentIndex());

        PromptRecorder rec;
        rec.fileAnswers << QStringList{original};
        menu()->openAction->trigger();
        QTRY_VERIFY(!central()->isOpening());
        QVERIFY(rec.sawText(QStringLiteral("damaged")));
        QCOMPARE(currentTabText(), QStringLiteral("plate.vtd"));
        // Opening leaves the objects it read selected, so the size of the selection tells how many
        // survived the cut.
        QCOMPARE(scene()->selectionList.size(), 1);  // what could be read: the first square
        // The user has changed nothing yet, but the recovered content exists in no intact file, so
        // the document has to count as modified.
        QVERIFY(!scene()->undoStack->isClean());

        // Save asks for a name; cancelled, nothing is written.
        menu()->saveAction->trigger();
        // Two requests so far: the Open dialog and the one Save has just raised. A Save that wrote
        // straight to the damaged file would leave the count at 1.
        QCOMPARE(rec.fileRequests.size(), 2);
        QCOMPARE(rec.fileRequests.last().kind, Prompt::FileRequest::SaveFile);
        QCOMPARE(contentOf(original), damaged);
        // Opening the damaged file again does not take the recovered tab for it, and a recovered
        // tab holds unsaved work: closing it asks.
        rec.fileAnswers << QStringList{original};
        const int tabsBefore = tabs()->count();
        menu()->openAction->trigger();
        QTRY_VERIFY(!central()->isOpening());
        QCOMPARE(tabs()->count(), tabsBefore + 1);
        // Counted only after the second opening, so that anything reported while opening isn't
        // taken for the question that closing must ask.
        const int messages = rec.messages.size();
        rec.answers << QMessageBox::Discard;
        emit tabs()->tabCloseRequested(tabs()->currentIndex());
        QCOMPARE(rec.messages.size(), messages + 1);
        QCOMPARE(rec.messages.last().icon, QMessageBox::Question);
        QCOMPARE(tabs()->count(), tabsBefore);

        // With the second copy discarded, the recovered tab that remains is saved by plain Save.
        // Given a name, it takes over that title and becomes clean, while the damaged original
        // keeps its bytes.
        const QString rescued = path(QStringLiteral("rescued.vtd"));
        rec.fileAnswers << QStringList{rescued};
        menu()->saveAction->trigger();
        QCOMPARE(contentOf(original), damaged);
        QVERIFY(!contentOf(rescued).isEmpty());
        QCOMPARE(currentTabText(), QStringLiteral("rescued.vtd"));
        QVERIFY(scene()->undoStack->isClean());
    }

    void failedWriteKeepsTheOldFileAndTitle_data()
    {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("Save") << false;
        QTest::newRow("Save As") << true;
    }
    // Provokes a failed write under FileSizeLimit, once for Save and once for Save As, and
    // requires that the file, the title and the modified state all stay as they were. The limit
    // ends with its block, so the Save at the end can succeed.
    void failedWriteKeepsTheOldFileAndTitle()
    {
        QFETCH(bool, saveAs);
        const QString file = savedDocument(QStringLiteral("kept.vtd"), 1);
        const QByteArray before = contentOf(file);
        QVERIFY(!before.isEmpty());
        // Adds 29 squares to the one already saved. The new content must outgrow the old file by
        // more than the 8 spare bytes the limit allows, or the write would succeed and the test
        // prove nothing.
        for (int i = 1; i < 30; ++i)
            addSquare(20 * i);

        PromptRecorder rec;
        const QString other = path(QStringLiteral("other.vtd"));
        if (saveAs)
            rec.fileAnswers << QStringList{other};
        {
            // The file opens; writing its content fails.
            const FileSizeLimit limit(before.size() + 8);
            (saveAs ? menu()->saveAsAction : menu()->saveAction)->trigger();
        }
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(rec.messages.first().title, QStringLiteral("Unable to open file to save!"));
        // A save that emptied or overwrote the old file before its new content was complete would
        // fail here.
        QCOMPARE(contentOf(file), before);
        // Matters for the Save As row: a failed write may not leave a partial file under the new
        // name.
        QVERIFY(!QFile::exists(other));
        QCOMPARE(currentTabText(), QStringLiteral("kept.vtd"));
        QVERIFY(!scene()->undoStack->isClean());

        // The document still belongs to its file: the next Save writes there without asking.
        const int asked = rec.fileRequests.size();
        // With the limit lifted, the same document is saved once more. Had the failed Save As
        // moved it to other.vtd, kept.vtd would not grow here.
        menu()->saveAction->trigger();
        QCOMPARE(rec.fileRequests.size(), asked);
        QVERIFY(contentOf(file).size() > before.size());
        QVERIFY(scene()->undoStack->isClean());
    }

    // The length of the answers list is also the number of questions expected. In "discard, then
    // cancel" both modified documents are asked about; with a single cancel the second is not
    // reached.
    void leavingAsksForEveryModifiedDocument_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("closes");
        const int save = QMessageBox::Save, discard = QMessageBox::Discard, cancel = QMessageBox::Cancel;
        QTest::newRow("Exit: discard, then cancel") << "exit" << QList<int>{discard, cancel} << false;
        QTest::newRow("Ctrl+Q on the canvas: cancel") << "ctrl+q" << QList<int>{cancel} << false;
        QTest::newRow("window manager: discard both") << "close" << QList<int>{discard, discard} << true;
        QTest::newRow("Ctrl+Q on the canvas: save, discard") << "ctrl+q" << QList<int>{save, discard} << true;
        QTest::newRow("Ctrl+Q in the open main menu: cancel") << "menu" << QList<int>{cancel} << false;
    }
    void leavingAsksForEveryModifiedDocument()
    {
        QFETCH(QString, how);
        QFETCH(QList<int>, answers);
        QFETCH(bool, closes);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The canvas rows send the shortcut to the widget that has the focus, and that requires an
        // active window.
        QApplication::setActiveWindow(window.get());

        // Two modified documents around one without changes.
        Document *first = central()->currentDocument;
        addSquare(0);
        // Triggered twice on purpose: the first call makes the document that stays untouched in
        // the middle, the second makes the one modified next.
        menu()->newPlotAction->trigger();
        menu()->newPlotAction->trigger();
        Document *second = central()->currentDocument;
        addSquare(0);
        // A fourth document, unmodified and in front. Since it needs no question, the last check
        // can tell whether asking about the others left a different tab current.
        menu()->newPlotAction->trigger();
        Document *current = central()->currentDocument;
        const int tabsBefore = tabs()->count();

        PromptRecorder rec;
        for (int answer : answers)
            rec.answers << QMessageBox::StandardButton(answer);
        const QString saved = path(QStringLiteral("first.vtd"));
        // Used only in the row that answers Save: the first document has no file yet, so saving it
        // needs a name.
        rec.fileAnswers << QStringList{saved};
        if (how == QLatin1String("exit")) {
            menu()->exitAction->trigger();
        } else if (how == QLatin1String("close")) {
            window->close();
        } else if (how == QLatin1String("menu")) {
            // popup() returns at once, unlike exec(), so the test can go on to send the key to the
            // open menu. The shortcut must work from there and also close the menu.
            menu()->popup(window->mapToGlobal(QPoint(10, 10)));
            QVERIFY(QTest::qWaitForWindowExposed(menu()));
            QCOMPARE(QApplication::activePopupWidget(), static_cast<QWidget *>(menu()));
            QTest::keyClick(menu(), Qt::Key_Q, Qt::ControlModifier);
            QVERIFY(!menu()->isVisible());
        } else {
            MV_QGraphicsView *view = central()->currentView;
            const QPoint at = view->viewport()->rect().center();
            // The click gives the canvas the focus as a user would, so the shortcut is tried from
            // where the canvas might swallow it.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(), Qt::Key_Q,
                            Qt::ControlModifier);
        }

        // Equal counts mean that the unmodified documents raised no question and that nothing was
        // asked after a cancel.
        QCOMPARE(rec.messages.size(), answers.size());
        QCOMPARE(window->isVisible(), !closes);
        if (answers.first() == QMessageBox::Save)
            QVERIFY(QFile::exists(saved));
        if (closes)
            return;
        // Cancel keeps the program as it was: every document open, unsaved, the same tab in front.
        QCOMPARE(tabs()->count(), tabsBefore);
        QVERIFY(central()->documents.contains(first) && central()->documents.contains(second));
        // In the "discard, then cancel" row this document was already answered with Discard. The
        // later cancel has to undo that, so a discard may not take effect before all questions are
        // answered.
        QVERIFY(!first->scene->undoStack->isClean());
        QVERIFY(!second->scene->undoStack->isClean());
        QCOMPARE(central()->currentDocument, current);
    }
};

VT_REGISTER_TEST(TestKeepingWork);
#include "tst_keepingwork.moc"
