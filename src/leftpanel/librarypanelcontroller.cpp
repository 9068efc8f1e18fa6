#include "leftpanel/librarypanelcontroller.h"

LibraryPanelController::LibraryPanelController(QObject *parent)
    : QObject(parent)
{
}
