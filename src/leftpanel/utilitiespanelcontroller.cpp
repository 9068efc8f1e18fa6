#include "leftpanel/utilitiespanelcontroller.h"

UtilitiesPanelController::UtilitiesPanelController(QObject *parent)
    : QObject(parent)
{
}
