#pragma once
// Controllers of the image, dithering, vector and text tool frames. Each keeps the top panel
// controller (its way to the main window controller and the current document), the frame that
// it drives and the main window.
#include <QObject>

class ImageToolsTopFrame;
class MainWindow;
class TextToolsTopFrame;
class TopPanelController;
class VectorToolsTopFrame;

class ImagePanelController : public QObject
{
    Q_OBJECT
public:
    ImagePanelController(TopPanelController *parent, ImageToolsTopFrame *frame, MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    ImageToolsTopFrame *imageToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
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
};

class VectorPanelController : public QObject
{
    Q_OBJECT
public:
    VectorPanelController(TopPanelController *parent, VectorToolsTopFrame *frame, MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    VectorToolsTopFrame *vectorToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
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
