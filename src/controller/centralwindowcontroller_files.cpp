// Opening and saving document files, and paste.
#include "controller/centralwindowcontroller.h"
#include "controller/jobprompts.h"

#include "app/mainwindow.h"
#include "app/prompt.h"
#include "canvas/centralwindow.h"
#include "controller/documentsave.h"
#include "canvas/mv_qgraphicsview.h"
#include "app/maincentralwidget.h"
#include "leftpanel/graphicstreewidget.h"
#include "leftpanel/leftpanel.h"
#include "widgets/editfield.h"
#include "model/documentloader.h"
#include "model/documentpictures.h"
#include "model/document.h"
#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "model/picturesize.h"
#include "platform/memorybudget.h"
#include "platform/physicalmemory.h"
#include "platform/regularfile.h"
#include "platform/savefile.h"
#include "platform/threadstart.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QLocale>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUndoView>
#include <QtConcurrent>

namespace {

QString documentFilter()
{
    return CentralWindowController::tr("Vantrel Document (*.vtd);;All Files (*)");
}

// One spelling per file: the canonical path of an existing file, else the cleaned absolute path.
QString fileKey(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

// A paste of this many objects or more (the members of groups counted) has its copies made by
// a worker: 4,000 drawings took 30 ms of the window's time to copy.
constexpr int CopiedByAWorkerFrom = 1000;

// One thread, so that the documents asked for open in that order.
QThreadPool *documentCheckers()
{
    static QThreadPool *const pool = [] {
        auto *made = new QThreadPool;
        made->setMaxThreadCount(1);
        platform::giveWorkerStacks(made);
        return made;
    }();
    return pool;
}

// One thread, so that pastes land in the order they were asked for.
QThreadPool *pasteWorker()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(1);
        platform::giveWorkerStacks(pool);
    }
    return pool;
}

} // namespace

bool CentralWindowController::isSameFile(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a == b || fileKey(a) == fileKey(b);
}

void CentralWindowController::openDocumentFile()
{
    const QString path =
        Prompt::getOpenFileName(centralWindow, tr("Open Vantrel Document"), QString(), documentFilter());
    if (path.isEmpty())
        return;
    openCheckedDocument(path);
}

void CentralWindowController::openCheckedDocument(const QString &path)
{
    if (isDocumentAlreadyOpened(path, true))
        return;
    // Asked for again while it is checked: its tab comes once the check is done.
    for (const QString &checked : qAsConst(checkingPaths)) {
        if (isSameFile(checked, path))
            return;
    }
    // A pipe or a device would hold the reader: it is not even looked at.
    const QString refusal = platform::irregularFileRefusal(path);
    if (!refusal.isEmpty()) {
        Prompt::information(centralWindow, tr("Unable to open file"), refusal);
        return;
    }
    checkingPaths << path;
    auto *watcher = new QFutureWatcher<DocumentFileCheck>(this);
    connect(watcher, &QFutureWatcher<DocumentFileCheck>::finished, this, [this, watcher, path] {
        watcher->deleteLater();
        const DocumentFileCheck check = watcher->result();
        // Asked while the file still counts as being checked: asked for again meanwhile, it is
        // not asked about twice.
        const bool agreed = check.verdict == DocumentFileCheck::OverTotal && mayOpenOverTheLimit(path, check);
        // A document that may not fit in what is left of the memory budget is opened where the
        // user agrees: it is read under the budget's checks all the same, which stop it, free
        // what was read and say so where it does not fit.
        const bool opens = check.verdict == DocumentFileCheck::Fine || agreed;
        const bool fits = !opens || platform::memoryBudgetAllows(check.memoryNeeded);
        const bool pastTheBudget = !fits && mayOpenPastTheBudget(path, check.memoryNeeded);
        checkingPaths.removeOne(path);
        if (!fits && !pastTheBudget)
            return;
        // Opened past the budget, it counts on no more than is left: what the others being read
        // count on stays theirs.
        const qint64 expected = fits ? check.memoryNeeded : qMin(check.memoryNeeded, platform::memoryBudgetLeft());
        switch (check.verdict) {
        case DocumentFileCheck::CannotOpen:
            Prompt::information(centralWindow, tr("Unable to open file"), check.text);
            return;
        case DocumentFileCheck::NoDocument:
            Prompt::critical(centralWindow, tr("Error"), noDocumentText(QFileInfo(path).fileName()));
            return;
        case DocumentFileCheck::Refused:
            Prompt::critical(centralWindow, tr("Error"), check.text);
            return;
        case DocumentFileCheck::OverTotal:
            if (!agreed)
                return;
            break;
        case DocumentFileCheck::Fine:
            break;
        }
        // Another document may have been saved under its name meanwhile.
        if (isDocumentAlreadyOpened(path, true))
            return;
        addDocument(path, true, agreed ? check.pixels : 0, qMax<qint64>(1, expected));
    });
    const std::shared_ptr<std::atomic_bool> stop = stopChecking;
    watcher->setFuture(QtConcurrent::run(documentCheckers(), [path, stop] {
        return checkDocumentFile(path, [stop] { return stop->load(); });
    }));
}

bool CentralWindowController::mayOpenOverTheLimit(const QString &path, const DocumentFileCheck &check)
{
    const QLocale english(QLocale::English);
    const qint64 limit = picturesize::maxPixelsTogether();
    // The machine's memory, where the system says it.
    const qint64 installed = platform::physicalMemory();
    const QString memory = installed > 0 ? tr("%1 of memory (this computer has %2)")
                                               .arg(memoryText(check.memory), memoryText(installed))
                                         : tr("%1 of memory").arg(memoryText(check.memory));
    const QString text =
        tr("The pictures in \"%1\" take %2 pixels together, more than the limit of %3 megapixels (%4 pixels) for one "
           "document. Opened, they need %5. Open it all the same?")
            .arg(QFileInfo(path).fileName(), english.toString(check.pixels), english.toString(limit / 1000000),
                 english.toString(limit), memory);
    return Prompt::question(centralWindow, tr("Large Document"), text, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No)
        == QMessageBox::Yes;
}

bool CentralWindowController::mayOpenPastTheBudget(const QString &path, qint64 needed)
{
    const qint64 installed = platform::physicalMemory();
    const QString memory = installed > 0 ? tr("%1 of memory (this computer has %2)")
                                               .arg(memoryText(needed), memoryText(installed))
                                         : tr("%1 of memory").arg(memoryText(needed));
    const QString text = tr("The document \"%1\" may not fit in the memory the program allows itself: %2 of it is "
                            "left. Opened, it needs about %3. Open it all the same?")
                             .arg(QFileInfo(path).fileName(), memoryText(platform::memoryBudgetLeft()), memory);
    return Prompt::question(centralWindow, tr("Large Document"), text, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No)
        == QMessageBox::Yes;
}

QString CentralWindowController::noDocumentText(const QString &fileName)
{
    return tr("The file \"%1\" is not a Vantrel document. Nothing was opened.").arg(fileName);
}

void CentralWindowController::saveCurrentDocumentToFile()
{
    // A save under way holds the window's input; only the program itself could ask again.
    if (!currentDocument || documentsave::saving() || refusedWhileIncomplete(currentDocument))
        return;
    if (currentDocument->filePath.isEmpty()) {
        saveAsCurrentDocumentToFile();
        return;
    }
    storeDocument(currentDocument);
}

bool CentralWindowController::storeDocument(Document *document)
{
    // A value still being typed for the document (a laser setting, a position) is saved as its
    // field takes it once left.
    EditField::settleAll(EditField::Document);
    const QPointer<Document> saved(document);
    bool changedMeanwhile = false;
    if (!writeDocumentFile(document, changedMeanwhile) || !saved)
        return false;
    // The undo stack's clean state marks the document as saved (closing asks otherwise); a
    // change that came in while it was written is not in the file.
    if (!changedMeanwhile)
        document->scene->undoStack->setClean();
    const int tab = centralWindow->indexOf(document->view);
    if (tab >= 0)
        centralWindow->setTabText(tab, document->fileName);
    return true;
}

void CentralWindowController::saveAsCurrentDocumentToFile()
{
    if (!currentDocument || documentsave::saving() || refusedWhileIncomplete(currentDocument))
        return;
    QString path =
        Prompt::getSaveFileName(centralWindow, tr("Save Current Document"), QString(), documentFilter());
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".vtd")))
        path += QLatin1String(".vtd");
    for (Document *document : qAsConst(documents)) {
        if (!isSameFile(document->filePath, path))
            continue;
        if (document != currentDocument) {
            Prompt::information(centralWindow, tr("Can't Save!"), tr("Can't Save:: Mentioned file is already open!"));
            return;
        }
        break;
    }
    const QString oldPath = currentDocument->filePath;
    const QString oldName = currentDocument->fileName;
    currentDocument->filePath = path;
    currentDocument->fileName = QFileInfo(path).fileName();
    const QPointer<Document> document = currentDocument;
    if (!storeDocument(document) && document) {
        // Not written: the document stays with the file and the name it had.
        document->filePath = oldPath;
        document->fileName = oldName;
    }
}

bool CentralWindowController::writeDocumentFile(Document *document, bool &changedMeanwhile)
{
    // Written by a worker while the window goes on; the old file is replaced only once the new
    // one is completely written.
    const documentsave::Result result = documentsave::save(document->scene, document->filePath, mainWindow,
                                                           document->fileName, closeQuestions == 0);
    changedMeanwhile = result.changedMeanwhile;
    switch (result.outcome) {
    case documentsave::Saved:
        return true;
    case documentsave::CannotOpen:
        Prompt::information(centralWindow, tr("Unable to open file to save!"), result.error);
        return false;
    case documentsave::NotWritten:
        Prompt::information(centralWindow, tr("Unable to open file to save!"),
                            tr("The document could not be written: %1").arg(result.error));
        return false;
    case documentsave::Dropped:
        break;
    }
    return false;
}

bool CentralWindowController::startReadingDocumentFile(Document *document, bool picturesChecked,
                                                       qint64 picturesTogether, qint64 memoryExpected)
{
    {
        QFile file(document->filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            Prompt::information(centralWindow, tr("Unable to open file"), file.errorString());
            return false;
        }
    }
    // No estimate refuses it: the readers ask the memory budget as they go, and a reading that
    // passes it stops, frees what it read and says so.
    document->loader = new DocumentLoader(document->scene, document->filePath, document, picturesChecked,
                                          picturesTogether, memoryExpected);
    connect(document->loader, &DocumentLoader::finished, this, [this, document] { documentFileRead(document); });
    return true;
}

void CentralWindowController::documentFileRead(Document *document)
{
    DocumentLoader *loader = document->loader;
    document->loader = nullptr;
    // It is emitting; it goes once that is over, whatever becomes of the document.
    loader->setParent(nullptr);
    loader->deleteLater();
    MV_QGraphicsScene *scene = document->scene;

    if (loader->outcome() == DocumentLoader::CannotOpen) {
        Prompt::information(centralWindow, tr("Unable to open file"), loader->errorString());
        discardDocument(document);
        return;
    }
    // Pictures too large: the document is refused whole, nothing of it decoded, and its tab goes
    // (unless something was made in it meanwhile: it then stays, tied to no file).
    if (loader->outcome() == DocumentLoader::Refused) {
        Prompt::critical(centralWindow, tr("Error"), loader->errorString());
        if (scene->undoStack->isClean()) {
            discardDocument(document);
            return;
        }
        document->filePath.clear();
    }
    // A file with content of which nothing could be read is no document at all (a photo, a
    // text), or one whose first picture cannot be read whole: it gets no tab, unless something
    // was made in the tab meanwhile.
    const QString pictureDamage = loader->pictureDamage();
    const bool noDocument = loader->objectsAdded() == 0 && !loader->fileWasEmpty();
    if (noDocument && scene->undoStack->isClean()) {
        Prompt::critical(centralWindow, tr("Error"),
                         pictureDamage.isEmpty() ? noDocumentText(document->fileName)
                                                 : picturesize::damageRefusal(document->fileName, pictureDamage, true));
        discardDocument(document);
        return;
    }
    if (noDocument || loader->outcome() == DocumentLoader::Damaged) {
        const QString picture =
            pictureDamage.isEmpty() ? QString() : tr("A picture in it cannot be read: %1. ").arg(pictureDamage);
        Prompt::critical(centralWindow, tr("Error"),
                         tr("The file \"%1\" is damaged. %2Only the objects stored before the damage were opened. "
                            "Save them under a new name; the damaged file is left as it is.")
                             .arg(document->fileName, picture));
        // The tab holds what could be rescued, unsaved: it is tied to no file, so Save asks for a
        // name and the damaged original is only replaced when the user picks it.
        document->filePath.clear();
        scene->markChanged();
    }
    // Laser settings outside what the machine takes were brought into range as they were read: the
    // user hears which, and the document differs from its file until it is saved.
    const laserranges::RangeReport ranges = loader->rangeReport();
    if (!ranges.isEmpty()) {
        jobprompts::reportBroughtIntoRange(centralWindow, ranges, tr("the document \"%1\"").arg(document->fileName),
                                           tr("The file keeps its values until the document is saved."));
        scene->markChanged();
    }
    // What was read otherwise matches the file, and the history is empty: nothing to save, nothing to undo.
    // The layers tree then lays out its rows and shows in place of its stand-in, the bounds of
    // what was read are found (a slice a turn), and the view is fitted to them and shows them,
    // each in turns of their own: in one turn they would hold the window for as long as all take with a large
    // document. Timers, not queued calls: the window's own timers run between them.
    MV_QGraphicsView *view = document->view;
    QTimer::singleShot(1, view, [this, view, document] {
        // The tree lays out its rows while hidden: shown, it would do so in the turn that
        // shows it, on top of all the showing takes.
        if (GraphicsTreeWidget *tree = document->scene->layersTree.data())
            tree->doItemsLayout();
        QTimer::singleShot(1, view, [this, view, document] {
            if (document == currentDocument) {
                StackedLeftPanelWidget *leftStack = mainWindow->centralWidget->leftPanel->stackedWidget;
                leftStack->layersStack->setCurrentWidget(layersPageOf(document));
            }
            fitOpenedView(view);
        });
    });
}

void CentralWindowController::fitOpenedView(MV_QGraphicsView *view)
{
    QRectF shown;
    if (!view->findShownBounds(QDeadlineTimer(DocumentSliceMilliseconds), shown)) {
        QTimer::singleShot(1, view, [view] { fitOpenedView(view); });
        return;
    }
    QTimer::singleShot(1, view, [view, shown] {
        view->fitRectInView(shown, 0);
        view->holdSceneRepaints(false);
    });
}

void CentralWindowController::discardDocument(Document *document)
{
    // Reading stops; what was read and not yet added is freed.
    delete document->loader.data();
    // The closing document stops being the current one before its tab goes: nothing then
    // deselects its objects or reports on them.
    if (currentDocument == document) {
        disconnectCurrentDocument();
        currentDocument = nullptr;
        currentScene = nullptr;
        currentView = nullptr;
    }
    MV_QGraphicsScene *scene = document->scene;
    const int tab = centralWindow->indexOf(document->view);
    if (tab >= 0)
        centralWindow->removeTab(tab);
    documents.removeAll(document);
    if (runDocument == document)
        runDocument = nullptr;
    delete document->view;
    if (scene) {
        // A copy of an object of a closed document can no longer be pasted.
        for (QPointer<MV_PlotObject> &copied : copiedItems) {
            if (copied && copied->scene() == scene)
                copied = nullptr;
        }
        mainWindow->undoGroup->removeStack(scene->undoStack);
        delete scene->historyView;
        scene->historyView = nullptr;
        QWidget *tree = scene->layersTree.data();
        if (tree) {
            tree->hide();
            mainWindow->centralWidget->leftPanel->stackedWidget->layersStack->removeWidget(tree);
        }
        // The scene leaves the document; its objects, history and rows go a slice at a time.
        new SceneTeardown(scene, tree, this);
    }
    delete document;
    updateSceneAndView();
}

void CentralWindowController::pasteCopiedItems()
{
    QList<QGraphicsItem *> sources;
    for (const QPointer<MV_PlotObject> &item : qAsConst(copiedItems)) {
        if (item)
            sources.append(item.data());
    }
    if (sources.isEmpty() || !currentScene)
        return;
    // What the copies are made from is read now: the objects may change or go meanwhile.
    const QList<CloneSource> cloneSources = cloneSourcesOf(sources);
    int objects = 0;
    for (const CloneSource &source : cloneSources)
        objects += objectsIn(source);
    if (objects < CopiedByAWorkerFrom) {
        landPaste(currentScene, buildClones(cloneSources));
        return;
    }
    // Many copies are made by a worker while the window goes on; they land in the document
    // that was current at the paste, after the pastes before them (one worker, in order).
    const QPointer<MV_QGraphicsScene> scene = currentScene;
    auto *making = new QFutureWatcher<QList<MV_PlotObject *>>(this);
    connect(making, &QFutureWatcherBase::finished, this, [this, making, scene] {
        const QList<MV_PlotObject *> copies = making->result();
        making->deleteLater();
        finishGuiWork(copies);
        if (!scene) {
            qDeleteAll(copies);
            return;
        }
        landPaste(scene, copies, true);
    });
    making->setFuture(QtConcurrent::run(pasteWorker(), [cloneSources] { return buildClonesForGuiThread(cloneSources); }));
}

void CentralWindowController::landPaste(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &copies, bool many)
{
    if (copies.isEmpty()) {
        scene->clearSelection();
        return;
    }
    const QString refusal = admitPictures(scene, copies, tr("Nothing was pasted."));
    if (!refusal.isEmpty()) {
        qDeleteAll(copies);
        Prompt::critical(centralWindow, tr("Error"), refusal);
        return;
    }
    // The canvases show many copies in a turn after the one that adds and selects them: the
    // first frame with them takes about as long, and both in one turn would hold the window.
    QList<QPointer<QWidget>> held;
    if (many) {
        for (QGraphicsView *view : scene->views()) {
            QWidget *canvas = view->viewport();
            if (canvas->updatesEnabled()) {
                canvas->setUpdatesEnabled(false);
                held << canvas;
            }
        }
    }
    scene->addItemsAsSelection(copies, false);
    if (held.isEmpty())
        return;
    // A timer, not a queued call: the window's own timers run first.
    QTimer::singleShot(1, this, [held] {
        for (const QPointer<QWidget> &canvas : held) {
            if (canvas)
                canvas->setUpdatesEnabled(true);
        }
    });
}
