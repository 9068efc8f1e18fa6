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
    vectorPanelController = new VectorPanelController(this, stack->vectorToolsTopFrame, mainWindow);
    textPanelController = new TextPanelController(this, stack->textToolsTopFrame, mainWindow);
    configPanelController = new ConfigPanelController(this, stack->mainToolsTopFrame);
    advanceConfigPanelController = new AdvanceConfigPanelController(this, stack->mainToolsTopFrame);
    bindToolButtons();
}

void TopPanelController::bindToolButtons()
{
    MainToolsTopFrame *frame = topPanel->stackedToolsWidget->mainToolsTopFrame;
    ImageToolsTopFrame *image = topPanel->stackedToolsWidget->imageToolsTopFrame;
    MainMenu *menu = mainWindow->mainMenu;
    ImageMenu *imageMenu = menu->imageMenu;
    const QList<QPair<MV_QToolButton *, QAction *>> bindings{
        {frame->addConfigBtn, menu->settingsMenu->configPanelAction},
        {frame->newPlotBtn, menu->newPlotAction},
        {frame->openVtdBtn, menu->openAction},
        {frame->addImagesBtn, menu->addImageAction},
        {frame->addSVGBtn, menu->addSVGAction},
        {frame->addDXFBtn, menu->addDXFAction},
        {frame->drawLineBtn, menu->drawLineAction},
        {frame->drawRectBtn, menu->drawRectAction},
        {frame->drawEllipseBtn, menu->drawEllipseAction},
        {frame->drawPolygonBtn, menu->drawPolygonAction},
        {frame->drawPenBtn, menu->drawPenAction},
        {frame->addTextBtn, menu->addTextAction},
        {image->imageAdjustmentsBtn, imageMenu->imageAdjustmentsAction},
        {image->imageInvertBtn, imageMenu->imageInvertAction},
        {image->imageTrimBtn, imageMenu->imageTrimAction},
        {image->imageCropBtn, imageMenu->imageCropAction},
        {image->imageEraseBtn, imageMenu->imageEraseAction},
        {image->imageDitheringBtn, imageMenu->imageDitheringAction},
        {image->imageVectorBtn, imageMenu->imageTraceAction},
        {image->imageRestoreBtn, imageMenu->imageRestoreAction},
    };
    for (const auto &binding : bindings)
        binding.first->setDefaultAction(binding.second);

    VectorToolsTopFrame *vectorFrame = topPanel->stackedToolsWidget->vectorToolsTopFrame;
    VectorMenu *vectorMenu = menu->vectorMenu;
    const QList<QPair<MV_QToolButton *, QAction *>> vectorBindings{
        {vectorFrame->vectorUniteBtn, vectorMenu->vectorUniteAction},
        {vectorFrame->vectorSubtractBtn, vectorMenu->vectorSubtractAction},
        {vectorFrame->vectorIntersectBtn, vectorMenu->vectorIntersectAction},
        {vectorFrame->vectorExcludeBtn, vectorMenu->vectorExcludeAction},
        {vectorFrame->vectorBoundaryBtn, vectorMenu->vectorBoundaryAction},
        {vectorFrame->vectorSimplifyBtn, vectorMenu->vectorSimplifyAction},
        {vectorFrame->vectorOffsetBtn, vectorMenu->vectorOffsetAction},
        {vectorFrame->vectorNestingBtn, vectorMenu->vectorNestingAction},
        {vectorFrame->vectorRestoreBtn, vectorMenu->vectorRestoreAction},
    };
    for (const auto &binding : vectorBindings)
        binding.first->setDefaultAction(binding.second);
}
