#pragma once
// Controllers of the image, dithering, vector and text tool frames. Each keeps the top panel
// controller (its way to the main window controller and the current document), the frame that
// it drives and the main window.
#include "tools/imagedithercontroller.h"
#include "tools/imagepanelcontroller.h"
#include "tools/vectorpanelcontroller.h"

#include <QObject>

class MainWindow;
class TextToolsTopFrame;
class TopPanelController;

class TextPanelController : public QObject
{
    Q_OBJECT
public:
    TextPanelController(TopPanelController *parent, TextToolsTopFrame *frame, MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    TextToolsTopFrame *textToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
};
