#pragma once
// Controller of the image tools: the Image menu's in-place actions (adjust, invert, trim, crop,
// erase, restore) and tracing, and the canvas context menu's Group and Un-Group.
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTransform>

class ImageToolsTopFrame;
class MV_GroupItem;
class MV_ImageItem;
class MV_PlotObject;
class MV_QGraphicsScene;
class QGraphicsItem;
class QMessageBox;
class MainWindow;
class TopPanelController;

// A picture an image object is to show, and where.
struct ShownPicture
{
    MV_ImageItem *image;
    QImage picture;
    QTransform transform;
};

class ImagePanelController : public QObject
{
    Q_OBJECT
public:
    ImagePanelController(TopPanelController *parent, ImageToolsTopFrame *frame, MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    ImageToolsTopFrame *imageToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
    // The small box shown while objects are ungrouped or images traced; null when none is shown.
    QPointer<QMessageBox> processingMessage;

    // The scene of the current document, or null.
    MV_QGraphicsScene *currentScene() const;
    // Wires the adjustment box's sliders and buttons.
    void connectWidgets();
    // True while a trace runs in its thread.
    bool isTracing() const { return tracing; }

public slots:
    void performImageAction();
    void addImageTraceItems();
    void performGroupAction();
    void performUnGroupAction();
    void showProcessingMessage(QString message);
    void hideProcessingMessage();
    void unGroupProcess(QList<QGraphicsItem *> items);
    void handleUnGroupResult(QList<MV_PlotObject *> unGroupedItems);
    void batchAddPlotObjects(MV_QGraphicsScene *scene, QList<MV_PlotObject *> items, int startIndex);

private slots:
    void performImageAdjustments(int value);
    void saveImageEffects();
    void discardImageEffects();

private:
    // The selected image objects of the scene, in selection order.
    static QList<MV_ImageItem *> selectedImages(MV_QGraphicsScene *scene);
    void openAdjustments(bool open);
    void startFrame(MV_QGraphicsScene *scene, bool erase);
    void applyFrame(MV_QGraphicsScene *scene, bool erase);
    void removeFrame(MV_QGraphicsScene *scene);
    // Ends the adjustment previews: applies the work images of the selected objects (save) or
    // shows every previewed object's displayed image again.
    void endImageEffects(bool save);
    // Image objects to show new pictures: each keeps it as its displayed image, with the
    // transform that keeps it in place; unless the document's pictures would pass their limit
    // with them. Then nothing changes, the user is told, and the result is false.
    bool showPictures(MV_QGraphicsScene *scene, const QList<ShownPicture> &changes);

    // Hides the collected objects and adds the group of their copies the worker made (`made`,
    // which it takes), or makes it anew when some of them went meanwhile.
    void buildGroupItem(QMessageBox *waitBox, QPointer<MV_QGraphicsScene> scene,
                        QList<QPointer<MV_PlotObject>> collected, MV_GroupItem *made);
    // Ungroup sources whose hiding waits for their copies (the copying thread still reads
    // them), and their scene, by copying thread.
    struct PendingUnGroup
    {
        QPointer<MV_QGraphicsScene> scene;
        QList<QPointer<MV_PlotObject>> sources;
    };
    QHash<QObject *, PendingUnGroup> pendingUnGroups;
    PendingUnGroup nextUnGroup;

    // Objects whose work image was made since the adjustment box last opened.
    QList<QPointer<MV_ImageItem>> previewedImages;
    bool tracing = false;
};
