#include "settings/configpanel.h"

#include "tools/toppanelcontroller.h"

ConfigGroupBox::ConfigGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

AdvanceConfigScrollArea::AdvanceConfigScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
}

ConfigPanelController::ConfigPanelController(TopPanelController *parent, MainToolsTopFrame *frame)
    : QObject(parent)
    , topPanelController(parent)
    , mainToolsTopFrame(frame)
{
}

AdvanceConfigPanelController::AdvanceConfigPanelController(TopPanelController *parent,
                                                           MainToolsTopFrame *frame)
    : QObject(parent)
    , topPanelController(parent)
    , mainToolsTopFrame(frame)
{
}
