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
// millimetres and made into drawings there; `groups` are the blocks' groups when they
// were handed over before their number of paths was known.
void feedBlocks(ImportFeed &feed, const DxfImportResult &result, QList<int> groups)
{
    constexpr int RunPaths = 1024;
    constexpr int RunElements = 65536;
    const QTransform mapping = result.mapping;
    if (groups.size() != result.blocks.size()) {
        // none of the blocks announced came (a drawing too large)
        if (!groups.isEmpty())
            feed.restart();
        groups.clear();
    }
    for (int b = 0; b < result.blocks.size(); ++b) {
        const DxfImportResult::Block &block = result.blocks.at(b);
        const int count = block.paths.size();
        int group;
        if (groups.isEmpty()) {
            group = feed.addGroup(block.name, count);
        } else {
            group = groups.at(b);
            feed.setGroupCount(group, count);
        }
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
        // The groups come before the blocks' pieces are joined: the document makes
        // room for them meanwhile.
        QList<int> groups;
        const DxfImportResult result = MV_DXF_Reader::readFile(fileName, false, [&](const QStringList &names) {
            for (const QString &name : names)
                groups << feed->addGroup(name);
        });
        feedBlocks(*feed, result, groups);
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
