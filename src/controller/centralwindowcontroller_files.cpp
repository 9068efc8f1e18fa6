// Opening and saving document files, and paste.
#include "controller/centralwindowcontroller.h"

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
#include "platform/savefile.h"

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
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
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
    if (isDocumentAlreadyOpened(path, true))
        return;
    addNewDocument(path);
}

void CentralWindowController::saveCurrentDocumentToFile()
{
    if (!currentDocument)
        return;
    if (currentDocument->filePath.isEmpty()) {
        saveAsCurrentDocumentToFile();
        return;
    }
    storeDocument(currentDocument);
}

bool CentralWindowController::storeDocument(Document *document)
{
    if (!writeDocumentFile(document))
        return false;
    // The undo stack's clean state marks the document as saved (closing asks otherwise).
    document->scene->undoStack->setClean();
    const int tab = centralWindow->indexOf(document->view);
    if (tab >= 0)
        centralWindow->setTabText(tab, document->fileName);
    return true;
}

void CentralWindowController::saveAsCurrentDocumentToFile()
{
    if (!currentDocument)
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
    Document *document = currentDocument;
    if (!storeDocument(document)) {
        // Not written: the document stays with the file and the name it had.
        document->filePath = oldPath;
        document->fileName = oldName;
    }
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
    out.setVersion(QDataStream::Qt_5_6);
    out << document->scene;
    QString error;
    if (out.status() != QDataStream::Ok) {
        error = file.errorString();
        file.cancelWriting();
    } else if (platform::commitCompletely(file, &error)) {
        return true;
    }
    Prompt::information(centralWindow, tr("Unable to open file to save!"),
                        tr("The document could not be written: %1").arg(error));
    return false;
}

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
    // The reader adds everything it read as one undo step. A file with content of which nothing
    // could be read is no document at all (a photo, a text): it gets no tab.
    const bool readSomething = document->scene->undoStack->count() > 0;
    if (!readSomething && file.size() > 0) {
        Prompt::critical(centralWindow, tr("Error"),
                         tr("The file \"%1\" is not a Vantrel document. Nothing was opened.").arg(document->fileName));
        return false;
    }
    if (in.status() != QDataStream::Ok) {
        Prompt::critical(centralWindow, tr("Error"),
                         tr("The file \"%1\" is damaged. Only the objects stored before the damage were opened. "
                            "Save them under a new name; the damaged file is left as it is.")
                             .arg(document->fileName));
        // The tab holds what could be rescued, unsaved: it is tied to no file, so Save asks for a
        // name and the damaged original is only replaced when the user picks it.
        document->filePath.clear();
        return true;
    }
    // What was read matches the file: nothing to save yet.
    document->scene->undoStack->setClean();
    return true;
}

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
    if (currentDocument == document) {
        currentDocument = nullptr;
        currentScene = nullptr;
        currentView = nullptr;
    }
    // The scene is the document's child and goes with it.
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
    currentScene->clearSelection();
    const QList<MV_PlotObject *> copies = clonePlotObjects(sources);
    if (!copies.isEmpty())
        currentScene->addItems(copies, false);
}
