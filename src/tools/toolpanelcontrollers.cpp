#include "tools/toolpanelcontrollers.h"

#include "tools/toppanelcontroller.h"

VectorPanelController::VectorPanelController(TopPanelController *parent, VectorToolsTopFrame *frame,
                                             MainWindow *window)
    : QObject(parent)
    , topPanelController(parent)
    , vectorToolsTopFrame(frame)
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
