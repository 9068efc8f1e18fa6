#ifndef DXFREADERTHREAD_H
#define DXFREADERTHREAD_H

#include <QList>
#include <QString>
#include <QThread>

#include <memory>

class ImportFeed;
class MV_GroupItem;

// Reads one DXF file in its own thread into one group of outline drawings per
// model-space block. The groups are made in this thread and moved, with their
// children, to the GUI thread before dxfReadComplete hands them over; the
// receiver owns them and should call finishGuiWork on them.
class DXFReaderThread : public QThread {
    Q_OBJECT
public:
    explicit DXFReaderThread(const QString &fileName, QObject *parent = nullptr);
    ~DXFReaderThread() override;

    QString fileName;
    // When set (before start), run() hands each model-space block to the feed as a
    // group whose drawings worker threads make, and emits neither signal; the feed
    // is told the end, with the message of dxfReadFailed when there is one.
    std::shared_ptr<ImportFeed> feed;

signals:
    // Emitted exactly once, with every group read (possibly none).
    void dxfReadComplete(QList<MV_GroupItem *> groupItems);
    // Emitted after dxfReadComplete when the file could not be read to its end.
    void dxfReadFailed(QString errorStr);

protected:
    void run() override;
};

#endif // DXFREADERTHREAD_H
