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
#include <QSet>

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
    textPanelController->connectWidgets();
    configPanelController = new ConfigPanelController(this, stack->mainToolsTopFrame);
    advanceConfigPanelController = new AdvanceConfigPanelController(this, stack->mainToolsTopFrame);
    bindToolButtons();
}

QList<TopPanelController::ToolBinding> TopPanelController::toolBindings() const
{
    StackedToolsWidget *stack = topPanel->stackedToolsWidget;
    MainToolsTopFrame *main = stack->mainToolsTopFrame;
    MainMenu *menu = mainWindow->mainMenu;
    ImageMenu *image = menu->imageMenu;
    VectorMenu *vector = menu->vectorMenu;
    QWidget *imageFrame = stack->imageToolsTopFrame;
    QWidget *vectorFrame = stack->vectorToolsTopFrame;
    return {
        {main, "addConfigBtn", menu->settingsMenu->configPanelAction},
        {main->configGroupBox, "advanceConfigTabBtn", menu->settingsMenu->advanceConfigPanelAction},
        {main, "newPlotBtn", menu->newPlotAction},
        {main, "openVtdBtn", menu->openAction},
        {main, "addImagesBtn", menu->addImageAction},
        {main, "addSVGBtn", menu->addSVGAction},
        {main, "addDXFBtn", menu->addDXFAction},
        {main, "drawLineBtn", menu->drawLineAction},
        {main, "drawRectBtn", menu->drawRectAction},
        {main, "drawEllipseBtn", menu->drawEllipseAction},
        {main, "drawPolygonBtn", menu->drawPolygonAction},
        {main, "drawPenBtn", menu->drawPenAction},
        {main, "addTextBtn", menu->addTextAction},
        {imageFrame, "imageAdjustmentsBtn", image->imageAdjustmentsAction},
        {imageFrame, "imageInvertBtn", image->imageInvertAction},
        {imageFrame, "imageTrimBtn", image->imageTrimAction},
        {imageFrame, "imageCropBtn", image->imageCropAction},
        {imageFrame, "imageEraseBtn", image->imageEraseAction},
        {imageFrame, "imageDitheringBtn", image->imageDitheringAction},
        {imageFrame, "imageVectorBtn", image->imageTraceAction},
        {imageFrame, "imageRestoreBtn", image->imageRestoreAction},
        {vectorFrame, "vectorUniteBtn", vector->vectorUniteAction},
        {vectorFrame, "vectorSubtractBtn", vector->vectorSubtractAction},
        {vectorFrame, "vectorIntersectBtn", vector->vectorIntersectAction},
        {vectorFrame, "vectorExcludeBtn", vector->vectorExcludeAction},
        {vectorFrame, "vectorBoundaryBtn", vector->vectorBoundaryAction},
        {vectorFrame, "vectorSimplifyBtn", vector->vectorSimplifyAction},
        {vectorFrame, "vectorOffsetBtn", vector->vectorOffsetAction},
        {vectorFrame, "vectorNestingBtn", vector->vectorNestingAction},
        {vectorFrame, "vectorRestoreBtn", vector->vectorRestoreAction},
    };
}

MV_QToolButton *TopPanelController::ToolBinding::button() const
{
    return frame ? frame->findChild<MV_QToolButton *>(QLatin1String(buttonName)) : nullptr;
}

void TopPanelController::bindToolButtons()
{
    const QList<ToolBinding> bindings = toolBindings();
    // A page whose tool buttons are not built yet has none of them; one that has some must have all.
    QSet<QWidget *> builtPages;
    for (const ToolBinding &binding : bindings) {
        if (binding.button())
            builtPages.insert(binding.frame);
    }
    for (const ToolBinding &binding : bindings) {
        if (MV_QToolButton *button = binding.button())
            button->setDefaultAction(binding.action);
        else if (builtPages.contains(binding.frame))
            qWarning() << "Top panel: no button" << binding.buttonName << "for" << binding.action->objectName();
    }
}
