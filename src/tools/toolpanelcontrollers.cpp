#include "tools/toolpanelcontrollers.h"

#include "tools/toppanelcontroller.h"

ImagePanelController::ImagePanelController(TopPanelController *parent, ImageToolsTopFrame *frame,
                                           MainWindow *window)
    : QObject(parent)
    , topPanelController(parent)
    , imageToolsTopFrame(frame)
    , mainWindow(window)
{
}

ImageDitherPanelController::ImageDitherPanelController(TopPanelController *parent,
                                                       ImageToolsTopFrame *frame, MainWindow *window)
    : QObject(parent)
    , topPanelController(parent)
    , imageToolsTopFrame(frame)
    , mainWindow(window)
{
}

TextPanelController::TextPanelController(TopPanelController *parent, TextToolsTopFrame *frame,
                                         MainWindow *window)
    : QObject(parent)
    , topPanelController(parent)
    , textToolsTopFrame(frame)
    , mainWindow(window)
{
}
