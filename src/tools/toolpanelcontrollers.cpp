/*
 * Stores the text controller's three pointers; the parent panel controller also becomes its
 * QObject owner and deletes it.
 */
#include "tools/toolpanelcontrollers.h"

#include "tools/toppanelcontroller.h"

TextPanelController::TextPanelController(TopPanelController *parent, TextToolsTopFrame *frame,
                                         MainWindow *window)
    : QObject(parent)
    , topPanelController(parent)
    , textToolsTopFrame(frame)
    , mainWindow(window)
{
}
