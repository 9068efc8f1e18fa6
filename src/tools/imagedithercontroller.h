#pragma once
// Controller of the dithering tool: renders the selected objects, scales the rendering to a size
// in millimetres at a resolution, applies input levels, dithers with an error-diffusion kernel or
// a halftone, and places the result as a new image object.
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace platform {
enum class MemoryShortage;
}
class ImageToolsTopFrame;
class MainWindow;
class ObjectRendering;
class QGraphicsObject;
class QStyleOptionGraphicsItem;
class QGraphicsItem;
class QPainter;
class TopPanelController;

class ImageDitherPanelController : public QObject
{
    Q_OBJECT
public:
    ImageDitherPanelController(TopPanelController *parent, ImageToolsTopFrame *frame,
                               MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    ImageToolsTopFrame *imageToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
    QImage sourceImage;
    QImage resizedImage;
    QImage levelsImage;
    QString sourceName;
    QImage ditheredImage;

    // Images up to this many pixels are worked on at once; larger ones in a thread of their own
    // behind the processing box.
    static constexpr qint64 InlinePixels = 1000000;
    // True while the selection is rendered, or a stage runs in its thread.
    bool isBusy() const { return busy; }

    static QImage applyLevels(const QImage &image, double k, double gamma, double offset);
    static void renderItemTree(QPainter *painter, const QStyleOptionGraphicsItem *option, QGraphicsItem *item);

public slots:
    void updateSlots();
    void performDitheringAction();
    void perfomDithering(int index);
    void previewDithering();
    void ditherImageWidthChanged();
    void resizeDitherImage();
    void halftoneDitherFun();
    void ditherImageToScene();

private slots:
    void discardDitheringWidget();
    void onDitherPerform();

private:
    // Runs work on an image of the given size, at once or in a thread, then done with its result
    // in the GUI thread. A stage whose pictures would pass the memory budget, or one Qt could not
    // allocate, says so and goes no further: done is not called.
    void runStage(qint64 pixels, std::function<QImage()> work, std::function<void(const QImage &)> done);
    // What a stage holds per pixel of its size at most: its source and its result, four bytes a
    // pixel each.
    static constexpr qint64 BytesPerStagePixel = 8;
    void tellNotEnoughMemory(platform::MemoryShortage shortage);
    // No worker could be started.
    void tellNotStarted();
    // The levels image from the resized image and the level fields, then `then`.
    void makeLevels(std::function<void()> then);
    // The dithered image from the levels image with pattern `index`, then `then`.
    void makeDithered(int index, std::function<void()> then);
    // The size fields show the size of the object rendered, in millimetres.
    void showSourceSize(const QGraphicsItem *item);
    // Adds the dithered image to the current document as a new image object.
    void placeDithered();
    void clearPreview();
    void showPreview(const QImage &image);
    void fitPreviewScene();

    // Renders the selected objects, one picture each, off the window's turns (see
    // ObjectRendering): the source is the last one's. Then `then`, also where nothing could be
    // rendered.
    void renderSelection(std::function<void()> then);
    void renderNext();
    void endRendering(std::function<void()> then);
    // A rendering of this long shows the processing box.
    static constexpr int ProcessingBoxAfterMilliseconds = 300;
    QList<QPointer<QGraphicsObject>> toRender;
    QPointer<ObjectRendering> rendering;
    QPointer<QGraphicsObject> lastRendered;
    std::function<void()> afterRendering;
    // Counts the renderings ended.
    int renderings = 0;

    bool busy = false;
};
