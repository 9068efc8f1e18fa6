/*
 * Creates the controllers of the top tool panel and lets its buttons run the main menu's actions.
 * The constructor hands each tool controller its frame of the stacked widget and calls
 * bindToolButtons() last, which walks the table from toolBindings() and gives each button its
 * action. Button and menu entry then share one QAction, and with it one checked and enabled state.
 * The panel's frames and the menus must be built before this controller, since they are reached
 * through unchecked pointers.
 */
#include "tools/toppanelcontroller.h"

#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "settings/configpanel.h"
#include "tools/imagemenu.h"
#include "tools/toolpanelcontrollers.h"
#include "tools/toppanel.h"
#include "tools/vectormenu.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDebug>

// The parent is dereferenced right here, so it must not be null, and its main window must already
// hold a central widget with the top panel.
TopPanelController::TopPanelController(MainWindowController *parent)
    : QObject(parent)
    , mainWindowController(parent)
    , topPanel(parent->mainWindow->centralWidget->topPanel)
    , mainWindow(parent->mainWindow)
{
    StackedToolsWidget *stack = topPanel->stackedToolsWidget;
    imagePanelController = new ImagePanelController(this, stack->imageToolsTopFrame, mainWindow);
    imagePanelController->connectWidgets();
    imageDitherPanelController = new ImageDitherPanelController(this, stack->imageToolsTopFrame, mainWindow);
    imageDitherPanelController->updateSlots();
    // This controller calls connectWidgets() in its own constructor, unlike the image and text
    // ones. A second call here would connect each signal twice, and one click on the offset box's
    // Ok would run saveVectorOffset() two times.
    vectorPanelController = new VectorPanelController(this, stack->vectorToolsTopFrame, mainWindow);
    textPanelController = new TextPanelController(this, stack->textToolsTopFrame, mainWindow);
    textPanelController->connectWidgets();
    MainToolsTopFrame *mainTools = stack->mainToolsTopFrame;
    configPanelController = new ConfigPanelController(this, mainWindow, mainTools);
    // Connected before setupConnections(), so a change of the machine model signalled during that
    // call already reaches updateMachineModel().
    connect(configPanelController, &ConfigPanelController::machineModelIndexChanged, configPanelController,
            &ConfigPanelController::updateMachineModel);
    configPanelController->setupConnections();
    advanceConfigPanelController = new AdvanceConfigPanelController(
        this, mainWindow, mainTools, mainTools->advanceConfigScrollArea->advanceConfigGroupBox);
    advanceConfigPanelController->setupConnections();
    bindToolButtons();
}

// Builds the table afresh on each call from the current pointers, which stay owned by the panel
// and the menus. A new tool button needs one row here and nothing in bindToolButtons().
QList<TopPanelController::ToolBinding> TopPanelController::toolBindings() const
{
    StackedToolsWidget *stack = topPanel->stackedToolsWidget;
    MainToolsTopFrame *main = stack->mainToolsTopFrame;
    ImageToolsTopFrame *image = stack->imageToolsTopFrame;
    VectorToolsTopFrame *vector = stack->vectorToolsTopFrame;
    MainMenu *menu = mainWindow->mainMenu;
    ImageMenu *imageMenu = menu->imageMenu;
    VectorMenu *vectorMenu = menu->vectorMenu;
// One member name gives both the text and the pointer, so they cannot drift apart: the row for
// newPlotBtn becomes ToolBinding{"newPlotBtn", main->newPlotBtn, menu->newPlotAction}. The text
// leaves out the owner, so buttons of the same name in two frames would get equal names.
#define VT_BINDING(owner, button, action) ToolBinding{#button, owner->button, action}
    return {
        VT_BINDING(main, addConfigBtn, menu->settingsMenu->configPanelAction),
        VT_BINDING(main->configGroupBox, advanceConfigTabBtn, menu->settingsMenu->advanceConfigPanelAction),
        VT_BINDING(main, newPlotBtn, menu->newPlotAction),
        VT_BINDING(main, openVtdBtn, menu->openAction),
        VT_BINDING(main, addImagesBtn, menu->addImageAction),
        VT_BINDING(main, addSVGBtn, menu->addSVGAction),
        VT_BINDING(main, addDXFBtn, menu->addDXFAction),
        VT_BINDING(main, drawLineBtn, menu->drawLineAction),
        VT_BINDING(main, drawRectBtn, menu->drawRectAction),
        VT_BINDING(main, drawEllipseBtn, menu->drawEllipseAction),
        VT_BINDING(main, drawPolygonBtn, menu->drawPolygonAction),
        VT_BINDING(main, drawPenBtn, menu->drawPenAction),
        VT_BINDING(main, addTextBtn, menu->addTextAction),
        VT_BINDING(image, imageAdjustmentsBtn, imageMenu->imageAdjustmentsAction),
        VT_BINDING(image, imageInvertBtn, imageMenu->imageInvertAction),
        VT_BINDING(image, imageTrimBtn, imageMenu->imageTrimAction),
        VT_BINDING(image, imageCropBtn, imageMenu->imageCropAction),
        VT_BINDING(image, imageEraseBtn, imageMenu->imageEraseAction),
        VT_BINDING(image, imageDitheringBtn, imageMenu->imageDitheringAction),
        VT_BINDING(image, imageVectorBtn, imageMenu->imageTraceAction),
        VT_BINDING(image, imageRestoreBtn, imageMenu->imageRestoreAction),
        VT_BINDING(vector, vectorUniteBtn, vectorMenu->vectorUniteAction),
        VT_BINDING(vector, vectorSubtractBtn, vectorMenu->vectorSubtractAction),
        VT_BINDING(vector, vectorIntersectBtn, vectorMenu->vectorIntersectAction),
        VT_BINDING(vector, vectorExcludeBtn, vectorMenu->vectorExcludeAction),
        VT_BINDING(vector, vectorBoundaryBtn, vectorMenu->vectorBoundaryAction),
        VT_BINDING(vector, vectorSimplifyBtn, vectorMenu->vectorSimplifyAction),
        VT_BINDING(vector, vectorOffsetBtn, vectorMenu->vectorOffsetAction),
        VT_BINDING(vector, vectorNestingBtn, vectorMenu->vectorNestingAction),
        VT_BINDING(vector, vectorRestoreBtn, vectorMenu->vectorRestoreAction),
    };
#undef VT_BINDING
}

// A button has one default action at a time, so if two rows named the same button, the later row
// would win. Two buttons may share an action.
void TopPanelController::bindToolButtons()
{
    for (const ToolBinding &binding : toolBindings())
        binding.button->setDefaultAction(binding.action);
}
