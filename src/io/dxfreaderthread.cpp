#include "io/dxfreaderthread.h"

#include "io/dxfreader.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"

#include <QDebug>

DXFReaderThread::DXFReaderThread(const QString &fileName, QObject *parent) : QThread(parent), fileName(fileName) {}

DXFReaderThread::~DXFReaderThread()
{
    wait(); // an owner deleted during a read must not destroy a running thread
}

void DXFReaderThread::run()
{
    qDebug() << "DXF thread:" << QThread::currentThreadId();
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
