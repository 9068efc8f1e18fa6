#pragma once
// Controller of the Vector menu and the vector tools page: the boolean operations, Simplify,
// Restore, the offset box with its live preview, and the nesting box.
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>
#include <QStringList>
#include <QTransform>

#include <clipper.hpp>

#include <atomic>
#include <memory>
#include <vector>

class Document;
class MainWindow;
class MV_DrawingItem;
class MV_PlotObject;
class MV_QGraphicsScene;
class PolygonThread;
class QAbstractButton;
class QMessageBox;
class SceneImport;
class TopPanelController;
class VectorBooleanThread;
class VectorToolsTopFrame;
class VisiblePathGathering;
class QTimer;

class VectorPanelController : public QObject
{
    Q_OBJECT
public:
    VectorPanelController(TopPanelController *parent, VectorToolsTopFrame *frame, MainWindow *mainWindow);
    ~VectorPanelController() override;

    TopPanelController *topPanelController = nullptr;
    VectorToolsTopFrame *vectorToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
    // The offset preview, an item of the scene it was shown in (outside the undo history).
    QPointer<MV_DrawingItem> offsetPreviewItem;
    QList<QPolygonF> offsetSourcePolygons;
    // The wait box: modeless, its Cancel (or its close button) stops what it waits for.
    QPointer<QMessageBox> processingBox;
    // Boolean operations and Simplify runs whose workers have not ended, or whose group has not
    // landed, yet (a cancelled one until its worker has ended).
    int runningBooleans = 0;
    // What the clipping of a boolean, and an offset's work, may hold, in bytes; 0: what is left
    // of the program's budget as it starts.
    size_t booleanBudget = 0;
    size_t offsetBudget = 0;
    // GUI-thread work per turn while a result of many contours lands (see SceneImport).
    int landingSliceMilliseconds;
    // An offset preview is wanted and not shown yet: being worked out, or waiting for the offset
    // before it to end. The wait box stays while it, an offset of OK or a boolean runs.
    bool offsetPreviewPending = false;
    // The worker of the offset under way (a preview's or OK's), or null: one works at a time.
    PolygonThread *offsetThread = nullptr;
    // The wait box's text while a boolean runs.
    static const QString BooleanWaitText;
    // 0: each nesting run draws from the system-seeded generator; else runs repeat with this seed.
    quint64 nestingSeed = 0;
    // Raised when the controller goes, so a nesting search still running stops soon.
    std::shared_ptr<std::atomic_bool> nestingCancel = std::make_shared<std::atomic_bool>(false);

    // Booleans whose sources are still being taken (their workers start once they are).
    int booleansTakingSources() const { return sourcesTaken.size(); }
    // The scene of the current document, or null.
    MV_QGraphicsScene *currentScene() const;
    // The drawings and groups the boolean operations, Simplify and Restore work on: the
    // click-order list when it holds any object, else the scene's selected items.
    static QList<MV_PlotObject *> eligibleObjects(MV_QGraphicsScene *scene);
    // The object's path in scene coordinates, one polygon per subpath.
    static QList<QPolygonF> sourcePolygons(MV_PlotObject *object);
    // The same for each object, in object order.
    static QList<QList<QPolygonF>> sourcePolygonsByObject(const QList<MV_PlotObject *> &objects);

signals:
    void updateCompleted();

public slots:
    void performVectorAction();
    void fetchPolygonsAsync(MV_QGraphicsScene *scene);
    void processOffset(float offsetValue, ClipperLib::JoinType joinType);
    void showProcessingMessage(QString message);
    void hideProcessingMessage();

private slots:
    void performNesting();
    void updateOffset();
    void handleOffsetResult(QList<QPolygonF> offsetedPolys);
    void saveVectorOffset();
    void discardVectorOffset();
    void discardVectorNesting();
    void updateOffsetJoinType(QAbstractButton *btn);
    void updateFillState(QAbstractButton *btn);
    void updateFillState(int id);
    // The wait box's Cancel: running booleans stop and add nothing, a preview being worked out
    // is dropped, and the box goes.
    void cancelProcessing();

private:
    void connectWidgets();
    // Runs one boolean operation or Simplify (a VectorBooleanThread::Operation) on the objects
    // in a worker, with the wait box shown; its group lands in the scene as one undo step.
    // Closing the document stops it.
    void startBoolean(MV_QGraphicsScene *scene, int operation, const QList<MV_PlotObject *> &objects);
    void finishBoolean(VectorBooleanThread *thread, const QPointer<Document> &document);
    // A boolean's worker has reported and its group, if any, has landed.
    void booleanLanded();
    // Booleans whose work runs and was not cancelled.
    bool booleansWorking() const;
    // Those, and booleans whose group lands: the wait box waits for them.
    bool booleansAwaited() const;
    // The wait box offers Cancel while there is work it can stop or a result it can drop (one
    // that has entered the document lands); its close button and Escape do as its Cancel.
    void offerCancel();
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The open document that shows the scene, or null.
    Document *documentOf(MV_QGraphicsScene *scene) const;
    // Wraps the polygons in one group of that name and adds it with one undo step.
    static void addResultGroup(MV_QGraphicsScene *scene, const QList<QPolygonF> &polygons, const QString &name,
                               int plotMode = 0);
    void setOffsetBoxOpen(bool open);
    void setNestingBoxOpen(bool open);
    // A nesting asked for: where it is to be drawn, and once its search has ended, what it gave.
    struct NestingRun {
        QPointer<MV_QGraphicsScene> target;
        QPolygonF sheet;
        bool done = false;
        QVector<QPolygonF> solution;
        QString failure;
    };
    // The nestings asked for whose results are not drawn yet, in the order asked for: each is
    // drawn once it and those before it are done, so the newest lies on top.
    QList<std::shared_ptr<NestingRun>> nestingRuns;
    void drawFinishedNestings();
    // The sheet outline and the nested polygons, as plain items outside the undo history.
    static void drawNestingResult(MV_QGraphicsScene *scene, const QPolygonF &sheet,
                                  const QVector<QPolygonF> &solution);
    // Ends the preview: a preview being worked out stops, one waiting is dropped, and the
    // preview item leaves its scene.
    void stopOffsetPreview();
    // An offset to work out: of the preview (the first selected object) or of OK (each selected
    // one), in the document it was asked in.
    struct OffsetRequest
    {
        bool preview = true;
        int run = 0;
        QList<QPainterPath> paths;
        QList<QTransform> toScene;
        QStringList names;
        float value = 0;
        int joinType = 0;
        QPointer<Document> document;
    };
    // Starts the offset once the one under way has ended; a preview stops the preview under way
    // and takes the place of one waiting.
    void requestOffset(const OffsetRequest &request);
    void startNextOffset();
    // The preview of the scene's first selected drawing or group at that distance and join.
    void previewOffset(MV_QGraphicsScene *scene, float value, int joinType);
    void finishOffset(PolygonThread *thread);
    // The offsets of OK land: a group for each object, each its own undo step.
    void addOffsetGroups(const PolygonThread &thread, const OffsetRequest &request);
    // An offset runs that was not cancelled, or one waits.
    bool offsetsAwaited() const;
    void removeOffsetPreview(const char *caller);

    // Takes the sources of the booleans whose workers are yet to start a slice per turn, and
    // starts each worker once its sources are taken (or ends it, cancelled meanwhile).
    void gatherSources();

    // Workers of booleans that have not ended, and groups of booleans that are landing.
    QList<VectorBooleanThread *> booleanThreads;
    // Booleans whose sources are being taken: their workers (in booleanThreads, not started),
    // the sources as they are taken, and their documents.
    struct SourcesTaken {
        VectorBooleanThread *thread = nullptr;
        std::vector<std::shared_ptr<VisiblePathGathering>> sources;
        QPointer<Document> document;
    };
    QList<SourcesTaken> sourcesTaken;
    QTimer *sourceTurns = nullptr;
    QList<QPointer<SceneImport>> landings;
    // Each offset preview run has a number; results of older runs are ignored. The preview
    // goes to the document it was started in, while that is open.
    int offsetPreviewRun = 0;
    OffsetRequest runningOffset;
    QList<OffsetRequest> waitingOffsets;
    QPointer<Document> offsetPreviewDocument;
};
