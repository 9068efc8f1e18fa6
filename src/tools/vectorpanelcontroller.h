#pragma once
// Controller of the Vector menu and the vector tools page: the boolean operations, Simplify,
// Restore, the offset box with its live preview, and the nesting box.
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>

#include <clipper.hpp>

#include <atomic>
#include <memory>

class MainWindow;
class MV_DrawingItem;
class MV_PlotObject;
class MV_QGraphicsScene;
class QAbstractButton;
class QMessageBox;
class TopPanelController;
class VectorBooleanThread;
class VectorToolsTopFrame;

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
    QList<QPolygonF> simplifyResults;
    int pendingSimplifyThreads = 0;
    QList<QPolygonF> offsetSourcePolygons;
    QMessageBox *processingBox = nullptr;
    // Boolean operations whose workers have not reported, or whose group has not landed, yet.
    int runningBooleans = 0;
    // An offset preview is being worked out. The wait box stays while it or a boolean runs.
    bool offsetPreviewPending = false;
    // The wait box's text while a boolean runs.
    static const QString BooleanWaitText;
    // 0: each nesting run draws from the system-seeded generator; else runs repeat with this seed.
    quint64 nestingSeed = 0;
    // Raised when the controller goes, so a nesting search still running stops soon.
    std::shared_ptr<std::atomic_bool> nestingCancel = std::make_shared<std::atomic_bool>(false);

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
    void onPolygonsReady(QList<QPolygonF> polygons, MV_PlotObject *plotObj, QPainterPath path);

private:
    void connectWidgets();
    // Runs one boolean operation (a VectorBooleanThread::Operation) on the objects in a worker,
    // with the wait box shown; its group lands in the scene as one undo step.
    void startBoolean(MV_QGraphicsScene *scene, int operation, const QList<MV_PlotObject *> &objects);
    void finishBoolean(VectorBooleanThread *thread, const QPointer<MV_QGraphicsScene> &scene);
    // A boolean's worker has reported and its group, if any, has landed.
    void booleanLanded();
    void simplifyObjects(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &objects);
    // Wraps the polygons in one group of that name and adds it with one undo step.
    static void addResultGroup(MV_QGraphicsScene *scene, const QList<QPolygonF> &polygons, const QString &name,
                               int plotMode = 0);
    void setOffsetBoxOpen(bool open);
    void setNestingBoxOpen(bool open);
    // The sheet outline and the nested polygons, as plain items outside the undo history.
    static void drawNestingResult(MV_QGraphicsScene *scene, const QPolygonF &sheet,
                                  const QVector<QPolygonF> &solution);
    // Ends the preview: later results of running previews are ignored and the preview item
    // leaves its scene.
    void stopOffsetPreview();
    void removeOffsetPreview(const char *caller);

    // Each Simplify run and each offset preview run has a number; results of older runs are
    // ignored. A Simplify group goes to the scene its run started in.
    int simplifyRun = 0;
    QPointer<MV_QGraphicsScene> simplifyScene;
    int offsetPreviewRun = 0;
    QPointer<MV_QGraphicsScene> offsetPreviewScene;
};
