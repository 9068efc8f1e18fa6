#pragma once
// Controllers of the image, dithering, vector and text tool frames. Each keeps the top panel
// controller (its way to the main window controller and the current document), the frame that
// it drives and the main window.
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include "tools/vectorpanelcontroller.h"

class ImageToolsTopFrame;
class MV_PlotObject;
class MV_QGraphicsScene;
class QGraphicsItem;
class QMessageBox;
class MainWindow;
class TextToolsTopFrame;
class TopPanelController;

class ImagePanelController : public QObject
{
    Q_OBJECT
public:
    ImagePanelController(TopPanelController *parent, ImageToolsTopFrame *frame, MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    ImageToolsTopFrame *imageToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
    // The small box shown while objects are ungrouped; null when none is shown.
    QMessageBox *processingMessage = nullptr;

    // The scene of the current document, or null.
    MV_QGraphicsScene *currentScene() const;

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

private:
    void buildGroupItem(QMessageBox *waitBox, QPointer<MV_QGraphicsScene> scene,
                        QList<QPointer<MV_PlotObject>> collected);
    // Ungroup sources whose hiding waits for their copies (the copying thread still reads
    // them), and their scene, by copying thread.
    struct PendingUnGroup
    {
        QPointer<MV_QGraphicsScene> scene;
        QList<QPointer<MV_PlotObject>> sources;
    };
    QHash<QObject *, PendingUnGroup> pendingUnGroups;
    PendingUnGroup nextUnGroup;
};

class ImageDitherPanelController : public QObject
{
    Q_OBJECT
public:
    ImageDitherPanelController(TopPanelController *parent, ImageToolsTopFrame *frame,
                               MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    ImageToolsTopFrame *imageToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
public slots:
    void performDitheringAction();
};

class TextPanelController : public QObject
{
    Q_OBJECT
public:
    TextPanelController(TopPanelController *parent, TextToolsTopFrame *frame, MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    TextToolsTopFrame *textToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
};
