#include "controller/importdispatch_dxf.h"

#include "app/prompt.h"
#include "io/dxfexport.h"
#include "io/dxfreaderthread.h"
#include "model/importfeed.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/sceneimport.h"
#include "platform/regularfile.h"
#include "platform/threadstart.h"
#include "widgets/waitbox.h"

#include <QDebug>
#include <QFileInfo>
#include <QDir>
#include <QMessageBox>
#include <QThread>

DxfImportDispatch::DxfImportDispatch(std::function<MV_QGraphicsScene *()> currentScene, QWidget *dialogParent,
                                     QObject *parent)
    : QObject(parent)
    , m_currentScene(std::move(currentScene))
    , m_dialogParent(dialogParent)
{
}

void DxfImportDispatch::addDXFItemToCurrentDocumentScene()
{
    qDebug() << "Main UI thread:" << QThread::currentThreadId();
    const QString fileName = Prompt::getOpenFileName(m_dialogParent, tr("Open DXF"), QString(), tr("DXF Files (*.dxf)"));
    if (fileName.isEmpty())
        return;
    importDxfFile(fileName);
}

void DxfImportDispatch::importDxfFile(const QString &fileName)
{
    // Refused before the wait box, which has no button to close it.
    const QString refusal = platform::irregularFileRefusal(fileName);
    if (!refusal.isEmpty()) {
        Prompt::critical(m_dialogParent, QStringLiteral("Error"), refusal);
        return;
    }
    closeDxfWaitBox();
    dxfWaitBox = WaitBox::open(m_dialogParent, QStringLiteral("Info"), QStringLiteral("Please wait, Fetching DXF file...."),
                               QMessageBox::NoButton, true);

    // Worker threads make the drawings of each block once it is read, and the document
    // takes them as they come.
    auto *reader = new DXFReaderThread(fileName, parent() ? parent() : this);
    auto *import = new StreamedImport(m_currentScene, this);
    import->setSource(fileName);
    reader->feed = import->feed();
    connect(import, &StreamedImport::readingEnded, this, [this](const QString &errorText) {
        qDebug() << "DXF read complete, updating scene...";
        // The reading is done: the window is usable again while the groups land.
        closeDxfWaitBox();
        if (!errorText.isEmpty())
            onDXFReadFailed(errorText);
    });
    // All groups land as one undo step, selected; the box also goes when the document
    // went away before the reading ended.
    connect(import, &StreamedImport::finished, this, [this, import] {
        closeDxfWaitBox();
        // Once the rest is in: what the file held that was left out.
        const QString leftOut = import->notice();
        if (!leftOut.isEmpty())
            tellLeftOut(leftOut);
        emit dxfImportFinished();
    });
    connect(reader, &QThread::finished, reader, &QObject::deleteLater);
    if (!platform::startThread(reader)) {
        // The import ends as a failed reading does: its box goes and the message says why.
        reader->feed->finish(platform::threadStartFailedText(
            QStringLiteral("The import of \"%1\" could not be started").arg(QFileInfo(fileName).fileName())));
        delete reader;
    }
}

void DxfImportDispatch::onDXFReadComplete(QList<MV_GroupItem *> groupItems)
{
    qDebug() << "DXF read complete, updating scene...";
    // The reading is done: the window is usable again while the groups land.
    closeDxfWaitBox();
    MV_QGraphicsScene *scene = m_currentScene ? m_currentScene() : nullptr;
    if (!scene || groupItems.isEmpty()) {
        qDeleteAll(groupItems);
        emit dxfImportFinished();
        return;
    }
    // All groups land as one undo step, selected.
    SceneImport *import = SceneImport::start(scene, groupItems);
    connect(import, &SceneImport::finished, this, &DxfImportDispatch::dxfImportFinished);
}

void DxfImportDispatch::onDXFReadFailed(QString errorStr)
{
    closeDxfWaitBox();
    showFileText(QMessageBox::Critical, QStringLiteral("Error"), errorStr);
}

void DxfImportDispatch::tellLeftOut(const QString &text)
{
    showFileText(QMessageBox::Warning, QStringLiteral("Left Out"), text);
}

void DxfImportDispatch::showFileText(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    // The text holds words of the file (its name, the names of its blocks): shown as they are.
    Prompt::Message message;
    message.icon = icon;
    message.title = title;
    message.text = text;
    message.textFormat = Qt::PlainText;
    Prompt::show(m_dialogParent, message);
}

void DxfImportDispatch::closeDxfWaitBox()
{
    WaitBox::close(dxfWaitBox);
    dxfWaitBox = nullptr;
}

void DxfImportDispatch::saveAsCurrentDocumentDXFToFile()
{
    MV_QGraphicsScene *scene = m_currentScene ? m_currentScene() : nullptr;
    if (!scene || scene->selectionList.isEmpty()) {
        Prompt::information(m_dialogParent, tr("No Selection"), tr("Please select one or more objects to export."));
        return;
    }
    QString fileName = Prompt::getSaveFileName(m_dialogParent, tr("Save DXF File"), QDir::currentPath(),
                                               tr("DXF File (*.dxf);;All Files (*)"));
    if (fileName.isEmpty())
        return;
    if (!fileName.endsWith(QLatin1String(".dxf")))
        fileName += QLatin1String(".dxf");

    bool exported = false;
    const QPainterPath path = dxfExportPathOfItems(scene->selectionList);
    if (!path.isEmpty())
        exported = exportPathToDXF(path, fileName, QStringLiteral("plot"), 7);
    if (!exported)
        Prompt::warning(m_dialogParent, tr("Export Failed"), tr("No objects were successfully exported."));
    else
        Prompt::information(m_dialogParent, tr("Export Complete"),
                            tr("Successfully exported objects to %1.").arg(fileName));
    qDebug() << "File saved to:" << fileName;
}
