#pragma once
// An import whose reader hands over its paths while it still reads: worker threads make
// the drawings of each run of paths, and the document takes them in the order they were
// handed over, while the reader reads on (see SceneImport).
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class MV_GroupItem;
class PathJoiner;
class QThread;
class MV_QGraphicsScene;
class SceneImport;
class StreamedImport;
struct ImportedPiece;

// What a reader thread hands over; every call is thread-safe. Groups and their paths
// reach the document in the order in which they are handed over.
class ImportFeed : public std::enable_shared_from_this<ImportFeed>
{
public:
    ~ImportFeed();

    // A new group named `name`; its drawings are named after the part of the name
    // before its last colon; `count` is the number of its drawings when known, else -1;
    // `elements`, the number of elements of all their paths when known, else -1 (the
    // group's combined path then makes room for them at once).
    // Gives the group's number for the calls below.
    int addGroup(const QString &name, int count = -1, qint64 elements = -1);
    // Paths of a group, made by `makePaths` in a worker thread; the first becomes the
    // group's drawing number `first` of `count` (-1 while the count is not known: the
    // drawings are then numbered when the group ends).
    void addPaths(int group, std::function<QList<QPainterPath>()> makePaths, int first = 0, int count = -1);
    // The group has all its paths; `name` gives its final name from the number of its
    // drawings (none: it keeps its name).
    void endGroup(int group, std::function<QString(int count)> name = {});
    // Everything handed over so far is void; it is handed over again.
    void restart();
    // The reading has ended; `error` says why it failed, empty when it did not. With
    // `keep`, what was read before the failure is still added. `notice`: what the user is to
    // be told once what was read is in (what the reading left out).
    void finish(const QString &error, bool keep = false, const QString &notice = QString());
    // Whether the import has been given up (the document went away, or memory ran out):
    // reading on is of no use.
    bool cancelled() const;
    // The import needs more memory than the program allows itself, or an allocation failed:
    // nothing is added, and the reading ends with the not-enough-memory message.
    void runOutOfMemory();
    bool outOfMemory() const;
    // What has been handed over (with its drawings made) and waits for the receiver to take
    // it: groups, pieces, their ends, the end of the reading.
    int waiting() const;

private:
    friend class StreamedImport;
    struct Event;
    explicit ImportFeed(StreamedImport *receiver);
    void put(int sequence, Event &&event);
    void joinReady();
    std::shared_ptr<PathJoiner> joinerOf(int group) const;
    int post(Event &&event);
    void detach();
    // Has `call` run with the receiver in its thread, unless the receiver has gone.
    void toReceiver(std::function<void(StreamedImport *)> call);

    mutable QMutex m_mutex;
    StreamedImport *m_receiver = nullptr;
    QThread *const m_receiverThread;
    int m_nextSequence = 0;
    int m_nextDelivered = 0;
    // The first event whose piece has not been handed to its group's joiner.
    int m_nextJoined = 0;
    QHash<int, std::shared_ptr<PathJoiner>> m_joiners;
    std::map<int, Event> m_ready;
    bool m_deliveryPosted = false;
    int m_generation = 0;
    int m_groups = 0;
    QHash<int, QString> m_prefixes;
    QHash<int, qint64> m_elements;
    bool m_outOfMemory = false;
};

// The receiving end, in the GUI thread: brings the groups into the scene given by
// `scene` (asked when the first group comes) through a SceneImport.
class StreamedImport : public QObject
{
    Q_OBJECT
public:
    explicit StreamedImport(std::function<MV_QGraphicsScene *()> scene, QObject *parent = nullptr);
    ~StreamedImport() override;

    std::shared_ptr<ImportFeed> feed() const { return m_feed; }
    // The file read, named by the document while its groups come in (SceneImport::source).
    void setSource(const QString &fileName) { m_source = fileName; }
    // Whether the reader failed (nothing is added then).
    bool failed() const { return m_failed; }
    // What the reader left the user to be told once its drawings are in (see
    // ImportFeed::finish); empty when it failed.
    QString notice() const { return m_failed ? QString() : m_notice; }

signals:
    // The reader has finished; `error` is empty when it read the whole file.
    void readingEnded(const QString &error);
    // The groups have landed, or nothing is added (a failed read, no group, the
    // document gone); told once, after which the import deletes itself.
    void finished();

private:
    friend class ImportFeed;
    struct Group {
        QPointer<MV_GroupItem> item;
        QString prefix;
        bool numbered = true;
    };
    void deliver();
    void handle(ImportFeed::Event &event);
    void startLanding(MV_QGraphicsScene *scene);
    void completeGroup(int id);
    void dropLanding();
    void finishOnce();

    std::function<MV_QGraphicsScene *()> m_scene;
    std::shared_ptr<ImportFeed> m_feed;
    QHash<int, Group> m_groups;
    QPointer<SceneImport> m_landing;
    QString m_source;
    QString m_notice;
    bool m_sceneAsked = false;
    bool m_readingEnded = false;
    bool m_failed = false;
    bool m_finished = false;
};
