#include "io/dxfreaderthread.h"

#include "io/dxfreader.h"
#include "model/itemfactory.h"
#include "model/importfeed.h"
#include "model/mv_groupitem.h"

#include <QDebug>

DXFReaderThread::DXFReaderThread(const QString &fileName, QObject *parent) : QThread(parent), fileName(fileName) {}

DXFReaderThread::~DXFReaderThread()
{
    wait(); // an owner deleted during a read must not destroy a running thread
}

namespace {

// Hands the blocks to worker threads in runs of paths, each run mapped into
// millimetres and made into drawings there.
void feedBlocks(ImportFeed &feed, const DxfImportResult &result)
{
    constexpr int RunPaths = 1024;
    constexpr int RunElements = 65536;
    const QTransform mapping = result.mapping;
    for (const DxfImportResult::Block &block : result.blocks) {
        const int count = block.paths.size();
        qint64 elements = 0;
        for (const QPainterPath &path : block.paths)
            elements += path.elementCount();
        const int group = feed.addGroup(block.name, count, elements);
        int first = 0;
        while (first < count) {
            int last = first;
            int elements = 0;
            while (last < count && last - first < RunPaths && elements < RunElements)
                elements += block.paths.at(last++).elementCount();
            const QList<QPainterPath> run = block.paths.mid(first, last - first);
            feed.addPaths(
                group,
                [run, mapping] {
                    QList<QPainterPath> mapped;
                    mapped.reserve(run.size());
                    for (const QPainterPath &path : run)
                        mapped.append(mapping.map(path));
                    return mapped;
                },
                first, count);
            first = last;
        }
        feed.endGroup(group);
    }
    feed.finish(result.ok ? QString() : result.error, true);
}

} // namespace

void DXFReaderThread::run()
{
    qDebug() << "DXF thread:" << QThread::currentThreadId();
    if (feed) {
        feedBlocks(*feed, MV_DXF_Reader::readFile(fileName, false));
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
