#pragma once
// Controllers of the image, dithering, vector and text tool frames. Each keeps the top panel
// controller (its way to the main window controller and the current document), the frame that
// it drives and the main window.
#include "tools/imagedithercontroller.h"
#include "tools/imagepanelcontroller.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class ImageToolsTopFrame;
class MV_PlotObject;
class MV_QGraphicsScene;
class QGraphicsItem;
class QMessageBox;
class MainWindow;
class TextToolsTopFrame;
class TopPanelController;
class VectorToolsTopFrame;

class VectorPanelController : public QObject
{
    Q_OBJECT
public:
    VectorPanelController(TopPanelController *parent, VectorToolsTopFrame *frame, MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    VectorToolsTopFrame *vectorToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
public slots:
    void performVectorAction();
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
