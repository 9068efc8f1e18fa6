#pragma once
// Opening and closing a document without holding the window.
//
// DocumentLoader opens a document file: a worker thread reads the records and builds the
// objects, selected, and the GUI thread adds them to the scene a slice at a time (a large
// group's members too, after the group), then takes in their selection, also a slice at a
// time, has the scene's picture take in the drawings, and rebuilds the selection state once. SceneTeardown frees a
// closed document a slice at a time: its objects, the objects only its undo history still
// holds, its layers-tree rows and at last the scene itself.
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "model/itemstream.h"
#include "model/laserranges.h"
#include "model/mv_qgraphicsscene.h"
#include "platform/freedmemory.h"

class MV_GroupItem;
class MV_PlotObject;
class QThread;
class QWidget;

// GUI-thread work per event-loop turn of the slices below. The whole stall of a turn stays
// well under 100 ms with what Qt adds to it (laying out the layers tree, the scene's index).
constexpr int DocumentSliceMilliseconds = 20;

class DocumentLoader : public QObject
{
    Q_OBJECT
public:
    enum Outcome {
        Reading,    // not finished yet
        Complete,   // the whole file was read
        Damaged,    // what came before the damage was read (a picture that cannot be read
                    // whole is damage: pictureDamage() says what is wrong with it)
        CannotOpen, // the file could not be opened: errorString() says why
        Refused,    // a picture passed the size limits and was not read, or the reading passed the
                    // memory budget: errorString() says which
    };

    // Starts reading `path` into `scene` at once. The scene must live until finished() or
    // until the loader is destroyed, and should be empty. The sizes of the file's pictures are
    // checked before anything is read, unless `picturesChecked` says that checkDocumentFile
    // found them within the limits just before; the readers count them all the same. Their
    // pixels together may come to `picturesTogether` where that is more than the limit (the
    // user agreed to open the file over it). The reading is expected to take `memoryExpected`
    // (0: as documentMemoryNeeded tells by the file's size), reserved until it takes it; it
    // stops where it would pass the memory budget, whatever was expected.
    DocumentLoader(MV_QGraphicsScene *scene, const QString &path, QObject *parent = nullptr,
                   bool picturesChecked = false, qint64 picturesTogether = 0, qint64 memoryExpected = 0);
    // Stops reading; objects read and not yet added to the scene are freed. Waits for the
    // worker thread, which stops after the record it is reading.
    ~DocumentLoader() override;

    Outcome outcome() const { return m_outcome; }
    QString errorString() const { return m_errorString; }
    // Damaged at a picture that cannot be read whole: what is wrong with it ("the picture ends
    // before its last row"); empty where the damage lies elsewhere.
    QString pictureDamage() const { return m_pictureDamage; }
    bool isFinished() const { return m_outcome != Reading; }
    // Top-level objects read from the file and added to the scene.
    int objectsAdded() const { return m_phase >= Finishing ? m_objectsAdded : m_added.size(); }
    // Whether the file held no bytes at all (known once finished).
    bool fileWasEmpty() const { return m_fileWasEmpty; }
    // The laser settings of the objects read that lay outside their ranges and were brought into
    // them as they were read (the file is not changed).
    laserranges::RangeReport rangeReport() const;

    // What the worker thread hands over.
    struct Shared;

signals:
    // Everything read is in the scene and selected (and the zoom to it asked for), or
    // reading failed. The loader has done its work; its owner deletes it.
    void finished();

private:
    // One turn: adds what is ready, then selects, then finishes.
    void step();
    // Asks for a turn, unless one is asked for already; safe from any thread.
    static void wake(DocumentLoader *loader, Shared &shared);
    // Each works until the turn's time is up or its work is done; true when done.
    bool addSlice(const QElapsedTimer &turn);
    // Makes the members of the group in the scene whose members join it later its child
    // items until the turn's time is up; true when all are.
    bool attachSlice(const QElapsedTimer &turn);
    bool selectSlice(const QElapsedTimer &turn);
    void finish(Outcome outcome);

    enum Phase { Adding, Selecting, Picturing, Committing, Releasing, Finishing };
    Phase m_phase = Adding;
    QTimer m_turn;
    QPointer<MV_QGraphicsScene> m_scene;
    std::shared_ptr<Shared> m_shared;
    QThread *m_reader = nullptr;
    // Taken from the worker, not yet in the scene.
    QList<MV_PlotObject *> m_pending;
    int m_pendingAt = 0;
    // In the scene, its row hidden, while its members join it; nothing after it is added
    // before they all have.
    QPointer<MV_GroupItem> m_attaching;
    // Its members have all joined it and Qt has sorted them.
    bool m_attachingSorted = false;
    // The scene's index is to be laid out anew before the first objects join.
    bool m_indexToLayOut = false;
    // In the scene, in file order (until the end, when only their number is kept).
    QList<QPointer<MV_PlotObject>> m_added;
    int m_objectsAdded = 0;
    int m_selectAt = 0;
    // The objects added before the last rebuild of the selection (m_added's first ones).
    int m_countedUpTo = 0;
    std::unique_ptr<MV_QGraphicsScene::BulkSelection> m_selection;
    Outcome m_outcome = Reading;
    QString m_errorString;
    QString m_pictureDamage;
    bool m_fileWasEmpty = false;
};

// The memory that opening a document file of `fileBytes` takes at most, told by its size alone,
// as measured of large documents of drawings and pictures (the file in memory while it is read,
// the objects made of it, their thumbnails, the scene's index and the layers-tree rows). Texts
// take more: the readers' own asking catches them.
qint64 documentMemoryNeeded(qint64 fileBytes);
// The memory that opening a document file of `fileBytes` whose records hold `counts` takes at
// its peak, its pictures taking `pictureBytes` once decoded: what each object read makes, with
// its row, thumbnails and share of the scene's index, as measured of each kind of object.
qint64 documentMemoryNeeded(const RecordCounts &counts, qint64 pictureBytes, qint64 fileBytes);
// What the user is told of a document whose reading passes the memory budget.
QString documentMemoryRefusal(const QString &fileName);

// What a look at a document file finds before it is opened, without making or decoding
// anything: whether it can be opened, whether its first bytes are those of a document, and
// whether its pictures may be read (the sizes their headers declare, each alone and together).
struct DocumentFileCheck {
    enum Verdict {
        Fine,       // may be opened (damage further in is found by reading it)
        CannotOpen, // `text` says why
        NoDocument, // its first bytes are those of no document: reading it would find nothing
        Refused,    // its pictures pass the size limits of one picture, or need more than the
                    // machine's memory: `text` is the refusal, naming the file
        OverTotal,  // its pictures pass the limit of those of one document together, and fit
                    // in the machine's memory: it is opened only if the user agrees; `text` is
                    // the refusal otherwise
    };
    Verdict verdict = Fine;
    QString text;
    // The pixels of its distinct pictures and the memory they take once read (where the
    // pictures were counted: a document that holds any).
    qint64 pixels = 0;
    qint64 memory = 0;
    // What its records hold, and the memory that opening it takes (see documentMemoryNeeded),
    // once the look found it fine or over the total.
    RecordCounts counts;
    qint64 memoryNeeded = 0;
};
// Looks at the document file at `path`, in any thread: walks its records, counting what they
// hold, to find whether its pictures may be read and what opening it takes (memoryNeeded).
// Gives up once `stopped` (when given) says so, finding it fine.
DocumentFileCheck checkDocumentFile(const QString &path, const std::function<bool()> &stopped = {});
// The refusal of the pictures of the document file at `path` (see checkDocumentFile), those
// over the limit together included; empty when they may be read, and whatever else the look
// finds. A file that nowhere holds the four bytes of the image record's type id holds no
// picture, and is not walked.
QString documentPictureRefusal(const QString &path, const std::function<bool()> &stopped = {});

class SceneTeardown : public QObject
{
    Q_OBJECT
public:
    // Takes the scene and its layers tree (may be null) and starts freeing them. The scene
    // must be in no view any more; nothing may use it or its objects from now on.
    SceneTeardown(MV_QGraphicsScene *scene, QWidget *layersTree, QObject *parent = nullptr);
    // Frees at once what is still left.
    ~SceneTeardown() override;

    bool isFinished() const { return !m_scene; }

signals:
    // Everything is freed.
    void finished();

private:
    void step();
    void finishAll();

    // The blocks of what is freed merge as they are freed (see FreedBlocksMergedAtOnce).
    // First here, so that it goes last.
    platform::FreedBlocksMergedAtOnce m_freedBlocksMerged;
    MV_QGraphicsScene *m_scene = nullptr;
    QPointer<QWidget> m_tree;
    // Objects to free, the next one last; a group's members lie above it and go first.
    QList<MV_PlotObject *> m_stack;
    bool m_waited = false;
    bool m_rowsTaken = false;
    bool m_collected = false;
    bool m_objectsFreed = false;
    QTimer m_turn;
};
