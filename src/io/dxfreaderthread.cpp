#include "io/dxfreaderthread.h"

#include "io/dxfreader.h"
#include "io/pathmapping.h"
#include "model/itemfactory.h"
#include "model/importfeed.h"
#include "model/mv_groupitem.h"

#include <QDebug>
#include <new>

DXFReaderThread::DXFReaderThread(const QString &fileName, QObject *parent) : QThread(parent), fileName(fileName) {}

DXFReaderThread::~DXFReaderThread()
{
    wait(); // an owner deleted during a read must not destroy a running thread
}

namespace {

// Hands the blocks to worker threads in runs of paths, each run mapped into
// millimetres and made into drawings there. The runs take the paths out of the blocks,
// so that each is mapped where it lies.
void feedBlocks(ImportFeed &feed, DxfImportResult result)
{
    constexpr int RunPaths = 1024;
    constexpr int RunElements = 65536;
    const QTransform mapping = result.mapping;
    for (DxfImportResult::Block &block : result.blocks) {
        QList<QPainterPath> &paths = block.paths;
        const int count = paths.size();
        qint64 elements = 0;
        for (const QPainterPath &path : qAsConst(paths))
            elements += path.elementCount();
        const int group = feed.addGroup(block.name, count, elements);
        int first = 0;
        while (first < count) {
            QList<QPainterPath> run;
            int runElements = 0;
            while (first + run.size() < count && run.size() < RunPaths && runElements < RunElements) {
                run.append(QPainterPath());
                run.last().swap(paths[first + run.size() - 1]);
                runElements += run.last().elementCount();
            }
            const int taken = run.size();
            // The run's only holder: its paths are mapped where they lie.
            feed.addPaths(
                group,
                [run = std::move(run), mapping]() mutable {
                    for (QPainterPath &path : run)
                        mapPathInPlace(path, mapping);
                    return std::move(run);
                },
                first, count);
            first += taken;
        }
        paths.clear();
        feed.endGroup(group);
    }
    feed.finish(result.ok ? QString() : result.error, true, result.leftOut);
}

} // namespace

void DXFReaderThread::run()
{
    qDebug() << "DXF thread:" << QThread::currentThreadId();
    if (feed) {
        // Nothing may leave the thread: out of memory, the import ends and adds nothing.
        try {
            feedBlocks(*feed, MV_DXF_Reader::readFile(fileName, false));
        } catch (const std::bad_alloc &) {
            feed->runOutOfMemory();
            feed->finish(QString());
        }
        return;
    }
    const DxfImportResult result = MV_DXF_Reader::readFile(fileName);

    QList<MV_GroupItem *> groups;
    QList<MV_PlotObject *> objects;
    for (const DxfImportResult::Block &block : result.blocks) {
        MV_GroupItem *group = createImportedGroup(block.paths, block.name);
        groups.append(group);
        objects.append(group);
    }
    moveToGuiThread(objects);
    emit dxfReadComplete(groups);
    if (!result.ok)
        emit dxfReadFailed(result.error);
}
