// Slots of the central controller that follow the selection of the current document: the tool
// page and settings panel, the shape combos of the vector tools, the drawing tools switching
// themselves off, and the machine model reaching every open document.
#include "job/centralwindowcontroller.h"

#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/sketcher.h"
#include "machine/machine.h"
#include "machinepanel/machinepanelcontroller.h"
#include "model/document.h"
#include "model/itemtypes.h"
#include "model/mv_graphicsshapeitems.h"
#include "model/mv_qgraphicsscene.h"
#include "settings/settingspanelcontroller.h"
#include "settings/settingsscrollarea.h"
#include "tools/toppanel.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/titlegroupbox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDebug>
#include <QLineF>
#include <QtMath>

namespace {

// The values are the page indexes passed to the stacked tools widget, so they must follow the
// order of its pages.
enum ToolPage { MainToolsPage = 0, ImageToolsPage = 1, VectorToolsPage = 2, TextToolsPage = 3 };

// The selected drawing objects of a scene, in the order of its selection list.
QList<MV_DrawingItem *> selectedDrawings(const MV_QGraphicsScene *scene)
{
    QList<MV_DrawingItem *> drawings;
    if (!scene)
        return drawings;
    for (QGraphicsItem *item : scene->selectionList) {
        // The type tag is what makes the static_cast valid; groups, images and texts carry other
        // tags and are left out.
        if (item->type() == ItemType::Drawing)
            drawings.append(static_cast<MV_DrawingItem *>(item));
    }
    return drawings;
}

// The selected drawings of one shape kind, each logged with its kind as it is looked at.
QList<MV_DrawingItem *> selectedDrawingsOfKind(const MV_QGraphicsScene *scene, int shapeKind)
{
    QList<MV_DrawingItem *> drawings;
    for (MV_DrawingItem *drawing : selectedDrawings(scene)) {
        qDebug() << "Item type:" << drawing->shapeKind;
        if (drawing->shapeKind == shapeKind)
            drawings.append(drawing);
    }
    return drawings;
}

// Nothing on this chain is tested for null, so the main window's widgets must be built before any
// slot that uses it runs.
VectorToolsTopFrame *vectorToolsOf(MainWindow *window)
{
    return window->centralWidget->topPanel->stackedToolsWidget->vectorToolsTopFrame;
}

void checkFillMode(QButtonGroup *group, int plotMode)
{
    // Zero stands for a selection without a common mode. For a mode that has no button,
    // group->button() returns null and the radio checked before stays checked.
    if (plotMode != 0) {
        if (QAbstractButton *button = group->button(plotMode))
            button->setChecked(true);
        return;
    }
    // Mixed modes: no radio shows a mode.
    if (QAbstractButton *checked = group->checkedButton()) {
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // this one change and then restored.
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace

// The first kind present picks the page, in the order images, drawings or groups, texts. One image
// selected with five drawings therefore shows the image page, and the fill-mode radios and shape
// combos are not touched.
void CentralWindowController::updateFromSelectionProperties()
{
    qDebug() << "MV_QGraphicsScene::update From SelectionProperties";
    if (!currentScene)
        return;
    const SelectionProperties &summary = currentScene->selectionProperties;
    StackedToolsWidget *tools = mainWindow->centralWidget->topPanel->stackedToolsWidget;
    VectorToolsTopFrame *vectorTools = vectorToolsOf(mainWindow);

    if (summary.imageCount > 0) {
        tools->setCurrentIndex(ImageToolsPage);
    } else if (summary.drawingOrGroupCount > 0) {
        tools->setCurrentIndex(VectorToolsPage);
        checkFillMode(vectorTools->fillModeGroup, summary.commonPlotMode);
        // The last selected drawing decides; groups, images and texts leave the combos as they are.
        for (MV_DrawingItem *drawing : selectedDrawings(currentScene)) {
            // Each pass sets all three label and combo pairs, so a later drawing undoes what an
            // earlier one showed. With a rectangle and then a line selected, the radius pair is
            // shown first and hidden again, and the angle pair remains.
            const int kind = drawing->shapeKind;
            vectorTools->rectRadiusLabel->setVisible(kind == MV_DrawingItem::RectangleShape);
            vectorTools->rectRadiusCombo->setVisible(kind == MV_DrawingItem::RectangleShape);
            vectorTools->polyCountLabel->setVisible(kind == MV_DrawingItem::PolygonShape);
            vectorTools->polyCountCombo->setVisible(kind == MV_DrawingItem::PolygonShape);
            vectorTools->lineAngleLabel->setVisible(kind == MV_DrawingItem::LineShape);
            vectorTools->lineAngleCombo->setVisible(kind == MV_DrawingItem::LineShape);
        }
    } else if (summary.textCount > 0) {
        tools->setCurrentIndex(TextToolsPage);
    } else {
        tools->setCurrentIndex(MainToolsPage);
    }

    SettingsScrollArea *settings = centralWindow->settingsAndMachineWidget->settingsScrollArea;
    PropertiesGroupBox *properties = settings->propertiesGroupBox;
    const bool infill = summary.infillCount > 0;
    const bool outline = summary.outlineCount > 0;
    properties->infillTitleGroupBox->setVisible(infill);
    properties->infillPropertiesGroupBox->setVisible(infill);
    properties->outlineTitleGroupBox->setVisible(outline);
    properties->outlinePropertiesGroupBox->setVisible(outline);
    // Infill is tested first, so a selection with both infill and outline gets 340, outline alone
    // gets 240, and neither gets 40.
    settings->setFixedHeight(infill ? 340 : outline ? 240 : 40);

    // Without merged properties the panel keeps the values it had.
    if (summary.mergedProperties)
        settingsPanelController->updatePlotPropertiesFromScene(summary.mergedProperties.data());
}

// Applies the radius chosen in the combo to every selected rectangle, the same value for both
// axes. Text that is not a number converts to 0, which gives square corners.
void CentralWindowController::updateRectRadius()
{
    if (!currentScene || currentScene->selectionList.isEmpty())
        return;
    for (MV_DrawingItem *drawing : selectedDrawingsOfKind(currentScene, MV_DrawingItem::RectangleShape)) {
        qDebug() << "Rect type detected";
        const double radius = vectorToolsOf(mainWindow)->rectRadiusCombo->currentText().toDouble();
        // The shape kind alone does not prove the class: a drawing may be marked as a rectangle
        // without being an MV_GraphicsRectItem. Such a drawing has no radius fields to set, so its
        // path is replaced instead.
        if (auto *rect = dynamic_cast<MV_GraphicsRectItem *>(drawing)) {
            // Both radii are set before buildPath() is called, so that the rebuilt path can take
            // them up.
            rect->xRadius = radius;
            rect->yRadius = radius;
            rect->setPath(rect->buildPath());
            rect->update();
            qDebug() << "Radius updated to:" << radius;
        } else {
            qDebug() << "Failed to cast to MV_GraphicsRectItem. Attempting to update radius using generic method.";
            QPainterPath rounded;
            // Only the bounding box of the old path survives, so any other outline inside it is
            // replaced by the rounded rectangle.
            rounded.addRoundedRect(drawing->path().boundingRect(), radius, radius, Qt::AbsoluteSize);
            drawing->setPath(rounded);
            qDebug() << "Updated radius using generic method to:" << radius;
        }
    }
}

// Turns each selected line about its start point and keeps its length; the angle is absolute, not
// added to the present one. A line from (10, 10) with length 20 set to 90 degrees ends at (10,
// 30), which is below the start where y grows downward, as it does by default in Qt.
void CentralWindowController::updateLineAngle()
{
    if (!currentScene || currentScene->selectionList.isEmpty())
        return;
    for (MV_DrawingItem *drawing : selectedDrawingsOfKind(currentScene, MV_DrawingItem::LineShape)) {
        qDebug() << "Line type detected";
        const double degrees = vectorToolsOf(mainWindow)->lineAngleCombo->currentText().toDouble();
        // The factor is pi / 180, as qCos and qSin take radians: 90 degrees becomes about 1.5708.
        const double radians = degrees * 0.017453292519943295;
        if (auto *line = dynamic_cast<MV_GraphicsLineItem *>(drawing)) {
            const QPointF start = line->line.p1();
            // The length is measured to endPoint, not to line.p2(), so both are set to the new end
            // below; otherwise the next change of angle would start from an outdated length.
            const double length = QLineF(start, line->endPoint).length();
            const QPointF end(start.x() + length * qCos(radians), start.y() + length * qSin(radians));
            line->line.setP2(end);
            line->endPoint = end;
            // A path with fewer than two elements has no separate end element to move, so it is
            // built anew from start to end.
            if (line->linePath.elementCount() < 2) {
                line->linePath = QPainterPath(start);
                line->linePath.lineTo(end);
            } else {
                // Only the last element moves; a path with more than two elements keeps its inner
                // points where they were.
                line->linePath.setElementPositionAt(line->linePath.elementCount() - 1, end.x(), end.y());
            }
            line->setPath(line->linePath);
            line->update();
            qDebug() << "Angle set to:" << degrees;
        } else {
            qDebug() << "Failed to cast to MV_GraphicsLineItem. Attempting to update angle using generic method.";
            const QPainterPath current = drawing->path();
            const QPointF start = current.pointAtPercent(0);
            // This is the straight distance between the two ends, not the length along the path. A
            // path that bends is replaced by a single straight segment of that distance.
            const double length = QLineF(start, current.pointAtPercent(1)).length();
            QPainterPath turned(start);
            turned.lineTo(start.x() + length * qCos(radians), start.y() + length * qSin(radians));
            drawing->setPath(turned);
            qDebug() << "Updated angle using generic method to:" << degrees;
        }
    }
    // Runs after the loop even when no line was among the selected objects.
    currentScene->clearSelection();
}

// Gives every selected polygon the side count from the combo. Unlike the radius and angle slots it
// has no generic way for drawings of another class, which are only logged.
void CentralWindowController::updatePolygonCount()
{
    if (!currentScene || currentScene->selectionList.isEmpty())
        return;
    for (MV_DrawingItem *drawing : selectedDrawingsOfKind(currentScene, MV_DrawingItem::PolygonShape)) {
        qDebug() << "Polygon type detected";
        const int sides = vectorToolsOf(mainWindow)->polyCountCombo->currentText().toInt(nullptr, 10);
        // Text that is not a whole number converts to 0 and ends up here too. The combo gives the
        // same value for each drawing, so leaving at the first one skips none that could have been
        // changed.
        if (sides < 3)
            return;
        if (auto *polygon = dynamic_cast<MV_GraphicsPolygonItem *>(drawing)) {
            polygon->sideCount = sides;
            polygon->setPath(polygon->buildPath());
            polygon->update();
            qDebug() << "Sides count updated to:" << sides;
        } else {
            qDebug() << "Failed to cast to MV_GraphicsPolygonItem";
        }
    }
}

// Maps the sketcher's mode to the menu action of the same tool; a mode not listed here leaves the
// actions alone.
void CentralWindowController::onSketchAdded()
{
    if (!currentScene || !currentScene->sketcher)
        return;
    MainMenu *menu = mainWindow->mainMenu;
    // Triggering the checked tool action unchecks it, and that switches the tool back to selecting.
    switch (currentScene->sketcher->mode) {
    case SketchLine:
        menu->drawLineAction->activate(QAction::Trigger);
        break;
    case SketchEllipse:
        menu->drawEllipseAction->activate(QAction::Trigger);
        break;
    case SketchRectangle:
        menu->drawRectAction->activate(QAction::Trigger);
        break;
    case SketchPolygon:
        menu->drawPolygonAction->activate(QAction::Trigger);
        break;
    case SketchText:
        menu->addTextAction->activate(QAction::Trigger);
        if (MV_QToolButton *textBtn = mainWindow->centralWidget->topPanel->stackedToolsWidget->mainToolsTopFrame->addTextBtn)
            textBtn->update();
        break;
    default:
        break;
    }
}

void CentralWindowController::updateSketchCommands()
{
    Q_UNUSED(sender());
}

// Each document's scene takes the model before its view is fitted, so the fit works on the scene
// as the new model leaves it. All open documents are updated, not just the current one.
void CentralWindowController::updateMachineModel(MachineModel currentMachineModel)
{
    mainWindow->machine->setModel(currentMachineModel);
    for (Document *document : qAsConst(documents)) {
        if (document->scene)
            document->scene->setMachineModel(currentMachineModel);
        if (document->view)
            document->view->zoomToFit();
    }
    machinePanelController->updateMachineModel(currentMachineModel);
}

// Translates a model name into the index the machine panel takes. The comparison is exact and
// case-sensitive, and a name that matches none gives 0, the same as the Basic model. Only the
// panel is told: the machine and the open scenes change through updateMachineModel().
void CentralWindowController::updateMachinePanelController_model(QString currentMachineModel)
{
    qDebug() << "updateMachinePanelController_model" << currentMachineModel;
    int model = 0;
    if (currentMachineModel == QLatin1String("Vantrel Basic"))
        model = 0;
    else if (currentMachineModel == QLatin1String("Vantrel Plus"))
        model = 1;
    else if (currentMachineModel == QLatin1String("Vantrel Pro"))
        model = 2;
    machinePanelController->updateMachineModel(model);
}
