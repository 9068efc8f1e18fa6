#include "controller/importdispatch_svgimage.h"

#include "app/prompt.h"
#include "geometry/greypicture.h"
#include "io/svgexport.h"
#include "io/svgparser.h"
#include "model/documentpictures.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/importfeed.h"
#include "model/mv_qgraphicsscene.h"
#include "model/picturefile.h"
#include "model/sceneimport.h"
#include "platform/memorybudget.h"
#include "platform/regularfile.h"
#include "platform/threadstart.h"
#include "widgets/waitbox.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QImageReader>
#include <QMessageBox>
#include <QThread>
#include <QtConcurrent>

namespace {

QString svgGroupName(int paths)
{
    return QStringLiteral("SVG Item: %1 Paths").arg(paths);
}

// Hands the shapes the reader reads, run by run, to worker threads that make their
// drawings for the document while the reader reads on.
class SvgFeedSink : public SvgShapeSink
{
public:
    explicit SvgFeedSink(std::shared_ptr<ImportFeed> feed) : m_feed(std::move(feed))
    {
        m_group = m_feed->addGroup(svgGroupName(0));
    }
    bool shapesRead(const SvgShapes &shapes, const QTransform &scaling) override
    {
        if (m_feed->cancelled())
            return false;
        m_feed->addPaths(m_group, [shapes, scaling] { return svgShapePaths(shapes, scaling); });
        return true;
    }
    void restart() override
    {
        m_feed->restart();
        m_group = m_feed->addGroup(svgGroupName(0));
    }
    void finished(const QString &errorText) override
    {
        if (errorText.isEmpty())
            m_feed->endGroup(m_group, svgGroupName);
        m_feed->finish(errorText);
    }

private:
    std::shared_ptr<ImportFeed> m_feed;
    int m_group = 0;
};

QString imagesMemoryRefusal(const QString &name,
                            platform::MemoryShortage shortage = platform::MemoryShortage::OverBudget)
{
    return platform::notEnoughMemoryText(QStringLiteral("The picture \"%1\" could not be added").arg(name), shortage);
}

} // namespace

QString importedImageName(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.baseName() + QLatin1Char('.') + info.suffix();
}

ImportedImage importImageFile(const QString &fileName, DocumentPictures *document)
{
    ImportedImage imported;
    imported.title = SvgImageImportDispatch::tr("Problem! with %1").arg(QFileInfo(fileName).baseName());
    imported.outcome = SvgImageImportDispatch::tr("\"%1\" was not added.").arg(QFileInfo(fileName).fileName());
    imported.text = platform::irregularFileRefusal(fileName);
    if (!imported.text.isEmpty())
        return imported;
    const QString unreadable = SvgImageImportDispatch::tr("Unable to load the specific image!");
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        imported.text = unreadable;
        return imported;
    }
    // The header's size first: the decoder fills as much memory as the header declares. Then it
    // is decoded whole or not at all.
    const picturefile::Header header = picturefile::readHeader(&file);
    const QSize declared = header.size;
    const QString name = QFileInfo(fileName).fileName();
    if (!picturefile::isReadFormat(header.format)) {
        imported.text = unreadable;
        return imported;
    }
    // A length in its header passing the end of the file: nothing more of it is read.
    if (header.fault != picturefile::Fault::None) {
        picturefile::Decoded damaged;
        damaged.header = header;
        damaged.fault = header.fault;
        imported.text = picturefile::refusal(name, damaged);
        return imported;
    }
    const picturesize::Excess excess = picturesize::excessOf(declared);
    if (excess != picturesize::Excess::None) {
        imported.text = picturesize::refusal(name, excess, declared);
        return imported;
    }
    // A picture of a size the document holds none of is one more: refused unread when there is
    // no room for it.
    if (document && declared.isValid() && !document->holdsSize(declared)) {
        imported.text = picturesStepRefusal(document->pixels(), document->pixels() + picturesize::pixelsOf(declared),
                                            imported.outcome);
        if (!imported.text.isEmpty())
            return imported;
    }
    // Decoded, made grey and shown, a picture takes up to about 6 bytes a pixel.
    if (declared.isValid() && !platform::memoryBudgetAllows(picturesize::pixelsOf(declared) * 6)) {
        imported.title = QStringLiteral("Error");
        imported.text = imagesMemoryRefusal(name);
        imported.outOfMemory = true;
        return imported;
    }
    const picturefile::Decoded decoded = picturefile::read(&file);
    const QImage copy = greypicture::onWhite(decoded.image);
    if (copy.isNull()) {
        imported.text = picturefile::refusal(name, decoded);
        return imported;
    }
    imported.item = new MV_ImageItem(copy, importedImageName(fileName),
                                     QTransform::fromScale(importedImageMmPerPixel, importedImageMmPerPixel));
    if (document) {
        imported.text = document->admit({imported.item}, imported.outcome);
        if (!imported.text.isEmpty()) {
            delete imported.item;
            imported.item = nullptr;
            return imported;
        }
    }
    imported.text.clear();
    return imported;
}

SvgImageImportDispatch::SvgImageImportDispatch(std::function<MV_QGraphicsScene *()> currentScene,
                                               QWidget *dialogParent, QObject *parent)
    : QObject(parent)
    , m_currentScene(std::move(currentScene))
    , m_dialogParent(dialogParent)
{
}

void SvgImageImportDispatch::addSVGItemToCurrentDocumentScene()
{
    qDebug() << "Main UI thread:" << QThread::currentThreadId();
    const QString fileName = Prompt::getOpenFileName(m_dialogParent, tr("Open SVG"), QString(), tr("SVG Files (*.svg)"));
    if (fileName.isEmpty())
        return;
    importSvgFile(fileName);
}

void SvgImageImportDispatch::importSvgFile(const QString &fileName)
{
    // Refused before the wait box, which has no button to close it.
    const QString refusal = platform::irregularFileRefusal(fileName);
    if (!refusal.isEmpty()) {
        Prompt::critical(m_dialogParent, QStringLiteral("Error"), refusal);
        return;
    }
    closeSvgWaitBox();
    svgWaitBox = WaitBox::open(m_dialogParent, QStringLiteral("Info"), QStringLiteral("Please wait, fetching SVG file..."),
                               QMessageBox::NoButton, true);

    // The drawings are made in worker threads from the runs of shapes the reader hands
    // over, and land in the document while the reader reads on.
    auto *parser = new SVGParser(fileName, parent() ? parent() : this);
    auto *import = new StreamedImport(m_currentScene, this);
    import->setSource(fileName);
    auto sink = std::make_shared<SvgFeedSink>(import->feed());
    parser->sink = sink.get();
    connect(import, &StreamedImport::readingEnded, this, [this](const QString &errorText) {
        if (errorText.isEmpty()) {
            qDebug() << "SVG read complete, updating scene...";
            // The reading is done: the window is usable again while the group lands.
            closeSvgWaitBox();
        } else {
            onSVGReadFailed(errorText);
        }
    });
    connect(import, &StreamedImport::finished, this, [this, import] {
        // Also when the document went away before the reading ended.
        closeSvgWaitBox();
        if (!import->failed())
            emit svgImportFinished();
    });
    // The sink goes with the reader.
    connect(parser, &QThread::finished, parser, [sink] {});
    connect(parser, &QThread::finished, parser, &QObject::deleteLater);
    if (!platform::startThread(parser)) {
        // The import ends as a failed reading does: its box goes and the message says why.
        import->feed()->finish(platform::threadStartFailedText(
            QStringLiteral("The import of \"%1\" could not be started").arg(QFileInfo(fileName).fileName())));
        delete parser;
    }
}

void SvgImageImportDispatch::onSVGReadComplete(QList<QPainterPath> vectorPaths)
{
    qDebug() << "SVG read complete, updating scene...";
    // The drawing objects are made in a worker thread, so that a large drawing
    // never holds up the window; the group is added when it is ready.
    auto *watcher = new QFutureWatcher<MV_GroupItem *>(this);
    connect(watcher, &QFutureWatcher<MV_GroupItem *>::finished, this, [this, watcher]() {
        watcher->deleteLater();
        addSvgGroup(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([vectorPaths]() {
        const QString name = QStringLiteral("SVG Item: %1 Paths").arg(vectorPaths.size());
        MV_GroupItem *group = createImportedGroup(vectorPaths, name);
        moveToGuiThread({group});
        return group;
    }));
}

void SvgImageImportDispatch::addSvgGroup(MV_GroupItem *group)
{
    // The reading is done: the window is usable again while the group lands.
    closeSvgWaitBox();
    MV_QGraphicsScene *scene = m_currentScene ? m_currentScene() : nullptr;
    if (!scene) {
        delete group;
        emit svgImportFinished();
        return;
    }
    // One undo step "Add Group", the group selected.
    SceneImport *import = SceneImport::start(scene, {group});
    connect(import, &SceneImport::finished, this, &SvgImageImportDispatch::svgImportFinished);
}

void SvgImageImportDispatch::onSVGReadFailed(QString errorStr)
{
    closeSvgWaitBox();
    Prompt::critical(m_dialogParent, QStringLiteral("Error"), errorStr);
}

void SvgImageImportDispatch::closeSvgWaitBox()
{
    WaitBox::close(svgWaitBox);
    svgWaitBox = nullptr;
}

void SvgImageImportDispatch::addImageItemToCurrentDocumentScene()
{
    // TIFF files are offered where a reader of them is installed.
    const bool tiff = QImageReader::supportedImageFormats().contains("tiff");
    const QStringList files = Prompt::getOpenFileNames(
        m_dialogParent, tr("Open Image"), QString(),
        tiff ? tr("Images (*.png *.jpg *.bmp *.gif *.pbm *.ppm *.xbm *.xpm );;Others (*.tif *.tiff);;All files (*)")
             : tr("Images (*.png *.jpg *.bmp *.gif *.pbm *.ppm *.xbm *.xpm );;All files (*)"));
    MV_QGraphicsScene *scene = m_currentScene ? m_currentScene() : nullptr;
    if (!scene || files.isEmpty()) {
        emit imageImportFinished();
        return;
    }
    // The pictures are read in a worker, one after the other, while the window goes on; they
    // land together in the document that was current, once all are read. Each is counted with
    // the document's pictures as it is read, and again as it lands (the document may have
    // changed meanwhile).
    const QPointer<MV_QGraphicsScene> target(scene);
    auto *watcher = new QFutureWatcher<QList<ImportedImage>>(this);
    connect(watcher, &QFutureWatcher<QList<ImportedImage>>::finished, this, [this, watcher, target] {
        watcher->deleteLater();
        QList<ImportedImage> read = watcher->result();
        // Memory ran out for one of them: the import adds nothing, and says so once.
        for (const ImportedImage &each : qAsConst(read)) {
            if (!each.outOfMemory)
                continue;
            for (const ImportedImage &other : qAsConst(read))
                delete other.item;
            Prompt::critical(m_dialogParent, each.title, each.text);
            emit imageImportFinished();
            return;
        }
        QList<MV_PlotObject *> images;
        DocumentPictures document(target);
        for (ImportedImage &each : read) {
            if (each.item && target) {
                each.text = document.admit({each.item}, each.outcome);
                if (!each.text.isEmpty()) {
                    delete each.item;
                    each.item = nullptr;
                }
            }
            if (each.item)
                images << each.item;
            else
                Prompt::information(m_dialogParent, each.title, each.text);
        }
        // The document was closed meanwhile: the images go with it. Nothing chosen could be
        // read: no undo step without objects.
        if (!target) {
            qDeleteAll(images);
        } else if (!images.isEmpty()) {
            finishGuiWork(images);
            target->addItems(images, true);
        }
        emit imageImportFinished();
    });
    watcher->setFuture(QtConcurrent::run(fileReader(), [files, document = DocumentPictures(scene)]() mutable {
        QList<ImportedImage> read;
        QList<MV_PlotObject *> made;
        for (const QString &file : files) {
            // Nothing may leave the pool thread: out of memory, the import stops there.
            try {
                read << importImageFile(file, &document);
            } catch (const std::bad_alloc &) {
                ImportedImage failed;
                failed.title = QStringLiteral("Error");
                failed.text = imagesMemoryRefusal(QFileInfo(file).fileName(), platform::MemoryShortage::AllocationFailed);
                failed.outOfMemory = true;
                read << failed;
            }
            if (read.last().outOfMemory)
                break;
            if (read.last().item)
                made << read.last().item;
        }
        moveToGuiThread(made);
        return read;
    }));
}

void SvgImageImportDispatch::saveAsCurrentDocumentSVGToFile()
{
    MV_QGraphicsScene *scene = m_currentScene ? m_currentScene() : nullptr;
    if (!scene || scene->selectionList.isEmpty()) {
        Prompt::information(m_dialogParent, tr("No Selection"), tr("Please select one or more objects to export."));
        return;
    }
    QString fileName = Prompt::getSaveFileName(m_dialogParent, tr("Save SVG File"), QDir::currentPath(),
                                               tr("SVG File (*.svg);;All Files (*)"));
    if (fileName.isEmpty())
        return;
    if (!fileName.endsWith(QLatin1String(".svg")))
        fileName += QLatin1String(".svg");

    bool exported = false;
    const QPainterPath combined = combinedScenePath(scene->selectionList);
    if (!combined.isEmpty()) {
        const QPen pen = svgExportPen();
        const SvgExportDrawing drawing = svgExportDrawing(combined, pen.widthF());
        exported = exportPathToSVG(drawing.drawing, fileName, drawing.size, pen, Qt::NoBrush, 96, QString(),
                                   QString());
    }
    if (!exported)
        Prompt::warning(m_dialogParent, tr("Export Failed"), tr("No objects were successfully exported."));
    else
        Prompt::information(m_dialogParent, tr("Export Complete"), tr("Successfully exported objects to %1.").arg(fileName));
    qDebug() << "File saved to:" << fileName;
}
