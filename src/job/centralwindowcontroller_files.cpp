// Opening and saving document files, and paste.
#include "job/centralwindowcontroller.h"

#include "app/mainwindow.h"
#include "app/prompt.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/document.h"
#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUndoView>

namespace {

QString documentFilter()
{
    return CentralWindowController::tr("Vantrel Document (*.vtd);;All Files (*)");
}

// One spelling per file: the canonical path of an existing file, else the cleaned absolute path.
QString fileKey(const QString &path)
{
    // canonicalFilePath() gives an empty string for a file that does not exist, which is the usual
    // case for a new Save As target. The fallback only folds "." and ".." in the text, so links
    // are not followed there.
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

bool CentralWindowController::isSameFile(const QString &a, const QString &b)
{
    // A document that was never saved has an empty path. Without this test two unsaved documents
    // would count as the same file, because their paths are equal strings.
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
    // Two documents on one file would overwrite each other's saves, so a path that is already open
    // gets no second document.
    if (isDocumentAlreadyOpened(path, true))
        return;
    addNewDocument(path);
}

// Works as a pair with saveAsCurrentDocumentToFile(): without a path it hands over to Save As,
// which sets one and calls back here, so the second pass goes on to write. If writing fails, the
// undo stack keeps its unsaved state and the tab its old title.
void CentralWindowController::saveCurrentDocumentToFile()
{
    if (!currentDocument)
        return;
    if (currentDocument->filePath.isEmpty()) {
        saveAsCurrentDocumentToFile();
        return;
    }
    if (writeDocumentFile(currentDocument)) {
        // The undo stack's clean state marks the document as saved (closing asks otherwise).
        currentDocument->scene->undoStack->setClean();
        const int tab = centralWindow->indexOf(currentDocument->view);
        if (tab >= 0)
            centralWindow->setTabText(tab, currentDocument->fileName);
    }
}

void CentralWindowController::saveAsCurrentDocumentToFile()
{
    if (!currentDocument)
        return;
    QString path =
        Prompt::getSaveFileName(centralWindow, tr("Save Current Document"), QString(), documentFilter());
    if (path.isEmpty())
        return;
    // The suffix has to be added before the loop below, so that the path compared is the one that
    // gets written. The test is case-sensitive: "part.VTD" becomes "part.VTD.vtd".
    if (!path.endsWith(QLatin1String(".vtd")))
        path += QLatin1String(".vtd");
    for (Document *document : qAsConst(documents)) {
        if (!isSameFile(document->filePath, path))
            continue;
        if (document != currentDocument) {
            Prompt::information(centralWindow, tr("Can't Save!"), tr("Can't Save:: Mentioned file is already open!"));
            return;
        }
        // The match is the current document's own file, and saving over that is allowed.
        break;
    }
    currentDocument->filePath = path;
    currentDocument->fileName = QFileInfo(path).fileName();
    saveCurrentDocumentToFile();
}

bool CentralWindowController::writeDocumentFile(Document *document)
{
    // The old file is replaced only once the new one is completely written.
    QSaveFile file(document->filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        Prompt::information(centralWindow, tr("Unable to open file to save!"), file.errorString());
        return false;
    }
    QDataStream out(&file);
    // Must stay equal to the version set in loadDocumentFile(), since Qt encodes some of its types
    // differently from one stream version to another.
    out.setVersion(QDataStream::Qt_5_6);
    out << document->scene;
    if (out.status() != QDataStream::Ok) {
        // After this the temporary file is thrown away, and the file already on disk stays as it
        // was.
        file.cancelWriting();
        Prompt::information(centralWindow, tr("Unable to open file to save!"),
                            tr("The document could not be written: %1").arg(file.errorString()));
        return false;
    }
    // Buffered data may reach the disk only here, so a full disk can still show up after the
    // stream reported Ok.
    if (!file.commit()) {
        Prompt::information(centralWindow, tr("Unable to open file to save!"), file.errorString());
        return false;
    }
    return true;
}

// The result tells only whether the file could be opened: damaged content brings a message but
// still returns true, and the document keeps what was read.
bool CentralWindowController::loadDocumentFile(Document *document)
{
    QFile file(document->filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        Prompt::information(centralWindow, tr("Unable to open file"), file.errorString());
        return false;
    }
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_5_6);
    in >> document->scene;
    if (in.status() != QDataStream::Ok) {
        Prompt::critical(centralWindow, tr("Error"),
                         tr("The file \"%1\" is damaged. Only the objects stored before the damage were opened.")
                             .arg(document->fileName));
    }
    // What was read matches the file: nothing to save yet.
    document->scene->undoStack->setClean();
    return true;
}

// The order matters. The tab is looked up while the view still exists, the undo stack leaves the
// group before its scene is destroyed, and the view goes before the document that owns the scene.
void CentralWindowController::discardDocument(Document *document)
{
    const int tab = centralWindow->indexOf(document->view);
    if (tab >= 0)
        centralWindow->removeTab(tab);
    documents.removeAll(document);
    MV_QGraphicsScene *scene = document->scene;
    if (scene) {
        mainWindow->undoGroup->removeStack(scene->undoStack);
        delete scene->historyView;
        delete scene->layersTree;
    }
    delete document->view;
    // These pointers would otherwise dangle when updateSceneAndView() runs at the end.
    if (currentDocument == document) {
        currentDocument = nullptr;
        currentScene = nullptr;
        currentView = nullptr;
    }
    // The scene is the document's child and goes with it.
    delete document;
    updateSceneAndView();
}

// The clones are made now, from the state the objects have at paste time; objects destroyed since
// the Copy are skipped.
void CentralWindowController::pasteCopiedItems()
{
    QList<QGraphicsItem *> sources;
    for (const QPointer<MV_PlotObject> &item : qAsConst(copiedItems)) {
        if (item)
            sources.append(item.data());
    }
    if (sources.isEmpty() || !currentScene)
        return;
    currentScene->clearSelection();
    const QList<MV_PlotObject *> copies = clonePlotObjects(sources);
    if (!copies.isEmpty())
        currentScene->addItems(copies, false);
}
