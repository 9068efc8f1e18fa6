// Slots of the central controller that follow the selection of the current document: the tool
// page and settings panel, the shape combos of the vector tools, the drawing tools switching
// themselves off, and the machine model reaching every open document.
#include "controller/centralwindowcontroller.h"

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
#include <QSignalBlocker>
#include <QtMath>
#include <cmath>
#include <limits>

namespace {

// The values are passed as indexes to the stacked tools widget, so they have to match the order of
// its pages.
enum ToolPage { MainToolsPage = 0, ImageToolsPage = 1, VectorToolsPage = 2, TextToolsPage = 3 };

// The selected drawing objects of a scene, in the order of its selection list.
QList<MV_DrawingItem *> selectedDrawings(const MV_QGraphicsScene *scene)
{
    QList<MV_DrawingItem *> drawings;
    if (!scene)
        return drawings;
    for (QGraphicsItem *item : scene->selectionList) {
        // The static cast relies on this type value being reported only by MV_DrawingItem and
        // classes derived from it.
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

VectorToolsTopFrame *vectorToolsOf(MainWindow *window)
{
    return window->centralWidget->topPanel->stackedToolsWidget->vectorToolsTopFrame;
}

// The value a shape combo edits on one drawing: its corner radius, side count or line angle in
// degrees (y down, as the combo applies it); NaN where the drawing does not say.
double shapeValue(const MV_DrawingItem *drawing)
{
    // NaN compares unequal even to itself, so callers have to test for it with std::isnan.
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    switch (drawing->shapeKind) {
    case MV_DrawingItem::RectangleShape:
        // The kind alone does not prove the class: a drawing can be marked as a rectangle without
        // being a MV_GraphicsRectItem. Two different radii cannot be shown as one number and count
        // as unknown.
        if (auto *rect = dynamic_cast<const MV_GraphicsRectItem *>(drawing))
            return rect->xRadius == rect->yRadius ? rect->xRadius : unknown;
        return unknown;
    case MV_DrawingItem::PolygonShape:
        if (auto *polygon = dynamic_cast<const MV_GraphicsPolygonItem *>(drawing))
            return polygon->sideCount;
        return unknown;
    case MV_DrawingItem::LineShape: {
        QLineF line;
        // Measured to endPoint, not to the line's own second point; updateLineAngle takes its
        // length the same way.
        if (auto *tool = dynamic_cast<const MV_GraphicsLineItem *>(drawing))
            line = QLineF(tool->line.p1(), tool->endPoint);
        else
            line = QLineF(drawing->path().pointAtPercent(0), drawing->path().pointAtPercent(1));
        // A line without length has no direction, and qAtan2 would report it as a plain 0 degrees.
        if (line.isNull())
            return unknown;
        double degrees = qRadiansToDegrees(qAtan2(line.dy(), line.dx()));
        // qAtan2 gives -180 to 180, while the combo is compared with 0 to 360. A line going
        // straight up, with dx 0 and dy -10, gives -90 and becomes 270.
        return degrees < 0 ? degrees + 360 : degrees;
    }
    default:
        return unknown;
    }
}

// Shows in a shape combo the value that the selected drawings of its kind share (those that do
// not say theirs aside), and nothing when they differ, none says it, or the value is not one of
// the combo's items; choosing an item then always applies.
void showShapeValue(QComboBox *combo, const QList<MV_DrawingItem *> &drawings, int shapeKind)
{
    const double fuzz = 1e-6;
    const double none = std::numeric_limits<double>::quiet_NaN();
    double shared = none;
    bool differ = false;
    for (const MV_DrawingItem *drawing : drawings) {
        // The caller passes the same mixed list for each of the three combos, so drawings of
        // another kind are turned into NaN here and skipped.
        const double value = drawing->shapeKind == shapeKind ? shapeValue(drawing) : none;
        if (std::isnan(value))
            continue;
        // The first known value becomes the reference for the later ones. Radii 5, unknown, 5
        // share 5; radii 5 and 8 differ, and the combo ends up empty.
        if (std::isnan(shared))
            shared = value;
        else if (qAbs(value - shared) >= fuzz)
            differ = true;
    }
    if (differ)
        shared = none;
    // Index -1 selects nothing. It stays when shared is NaN, as the loop then never runs, and when
    // no item's number lies within the tolerance.
    int index = -1;
    for (int i = 0; i < combo->count() && !std::isnan(shared); ++i) {
        if (qAbs(combo->itemText(i).toDouble() - shared) < fuzz)
            index = i;
    }
    // Setting the index would otherwise emit the combo's change signals as if the user had chosen
    // a value, and slots connected to them could edit the selected shapes. Signals resume when the
    // function returns.
    const QSignalBlocker quiet(combo);
    combo->setCurrentIndex(index);
}

// plotMode doubles as the button id within the group, with 0 kept for a selection that has no
// common mode. An id without a button leaves the present check as it is.
void checkFillMode(QButtonGroup *group, int plotMode)
{
    if (plotMode != 0) {
        if (QAbstractButton *button = group->button(plotMode))
            button->setChecked(true);
        return;
    }
    // Mixed modes: no radio shows a mode.
    if (QAbstractButton *checked = group->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for that one call and restored right after.
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace

// Chooses the tool page by a fixed priority: images first, then drawings or groups, then texts,
// then the main tools. An image selected together with a text therefore shows the image page. The
// settings panel is filled independently of that choice, from the infill and outline counts.
void CentralWindowController::updateFromSelectionProperties()
{
    qDebug() << "MV_QGraphicsScene::update From SelectionProperties";
    // With no document the tools and panels show what they show when nothing is selected.
    static const SelectionProperties nothing;
    const SelectionProperties &summary = currentScene ? currentScene->selectionProperties : nothing;
    StackedToolsWidget *tools = mainWindow->centralWidget->topPanel->stackedToolsWidget;
    VectorToolsTopFrame *vectorTools = vectorToolsOf(mainWindow);

    if (summary.imageCount > 0) {
        tools->setCurrentIndex(ImageToolsPage);
    } else if (summary.drawingOrGroupCount > 0) {
        tools->setCurrentIndex(VectorToolsPage);
        checkFillMode(vectorTools->fillModeGroup, summary.commonPlotMode);
        // The last selected drawing decides; groups, images and texts leave the combos as they are.
        const QList<MV_DrawingItem *> drawings = selectedDrawings(currentScene);
        if (!drawings.isEmpty()) {
            // Only visibility follows the last drawing; the values below are worked out over all
            // selected drawings. With a rectangle of radius 5 selected first and a line last, only
            // the angle combo shows, while the hidden radius combo is still set to 5 if it has
            // that item.
            const int kind = drawings.last()->shapeKind;
            vectorTools->rectRadiusLabel->setVisible(kind == MV_DrawingItem::RectangleShape);
            vectorTools->rectRadiusCombo->setVisible(kind == MV_DrawingItem::RectangleShape);
            vectorTools->polyCountLabel->setVisible(kind == MV_DrawingItem::PolygonShape);
            vectorTools->polyCountCombo->setVisible(kind == MV_DrawingItem::PolygonShape);
            vectorTools->lineAngleLabel->setVisible(kind == MV_DrawingItem::LineShape);
            vectorTools->lineAngleCombo->setVisible(kind == MV_DrawingItem::LineShape);
            showShapeValue(vectorTools->rectRadiusCombo, drawings, MV_DrawingItem::RectangleShape);
            showShapeValue(vectorTools->polyCountCombo, drawings, MV_DrawingItem::PolygonShape);
            showShapeValue(vectorTools->lineAngleCombo, drawings, MV_DrawingItem::LineShape);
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
    // The fixed height has to follow the groups shown above: 340 with infill, whether or not
    // outline is shown too, 240 with outline alone, and 40 with neither.
    settings->setFixedHeight(infill ? 340 : outline ? 240 : 40);

    // Without merged properties, the plot settings keep the values they had before.
    if (summary.mergedProperties)
        settingsPanelController->updatePlotPropertiesFromScene(summary.mergedProperties.data());
}

// Applies the radius combo to each selected rectangle and leaves other selected shapes alone. The
// combo is read as text, so an entry that is not a number becomes radius 0 and gives square
// corners.
void CentralWindowController::updateRectRadius()
{
    if (!currentScene || currentScene->selectionList.isEmpty())
        return;
    const QList<MV_DrawingItem *> rects = selectedDrawingsOfKind(currentScene, MV_DrawingItem::RectangleShape);
    for (MV_DrawingItem *drawing : rects) {
        qDebug() << "Rect type detected";
        const double radius = vectorToolsOf(mainWindow)->rectRadiusCombo->currentText().toDouble();
        if (auto *rect = dynamic_cast<MV_GraphicsRectItem *>(drawing)) {
            // Both radii are set together, which is what lets shapeValue read them back as one
            // value. The path is then rebuilt, since changing the fields alone leaves the old
            // outline in place.
            rect->xRadius = radius;
            rect->yRadius = radius;
            rect->setPath(rect->buildPath());
            rect->update();
            qDebug() << "Radius updated to:" << radius;
        } else {
            qDebug() << "Failed to cast to MV_GraphicsRectItem. Attempting to update radius using generic method.";
            QPainterPath rounded;
            // The outline is made anew from the bounding rectangle, so a second change replaces
            // the earlier rounding instead of adding to it. The radius is stored only in the path
            // here, so shapeValue reports it as unknown. AbsoluteSize makes the radius a length
            // and not a percentage of the sides.
            rounded.addRoundedRect(drawing->path().boundingRect(), radius, radius, Qt::AbsoluteSize);
            drawing->setPath(rounded);
            qDebug() << "Updated radius using generic method to:" << radius;
        }
    }
    // A shape edit is no undo step: the document is marked as changed instead.
    if (!rects.isEmpty())
        currentScene->markChanged();
    // The box, the property panel and the combos take the changed shapes.
    currentScene->updateSelectedItems();
}

// Turns each selected line about its start point and keeps its length. The new end is stored in
// the line, in endPoint and in the path, and the three have to agree because other methods read
// them separately.
void CentralWindowController::updateLineAngle()
{
    if (!currentScene || currentScene->selectionList.isEmpty())
        return;
    const QList<MV_DrawingItem *> lines = selectedDrawingsOfKind(currentScene, MV_DrawingItem::LineShape);
    for (MV_DrawingItem *drawing : lines) {
        qDebug() << "Line type detected";
        const double degrees = vectorToolsOf(mainWindow)->lineAngleCombo->currentText().toDouble();
        const double radians = degrees * 0.017453292519943295;
        if (auto *line = dynamic_cast<MV_GraphicsLineItem *>(drawing)) {
            const QPointF start = line->line.p1();
            const double length = QLineF(start, line->endPoint).length();
            // Scene y grows downward, so positive angles turn clockwise on screen. From (0, 0)
            // with length 100, an angle of 90 puts the end at (0, 100), below the start.
            const QPointF end(start.x() + length * qCos(radians), start.y() + length * qSin(radians));
            line->line.setP2(end);
            line->endPoint = end;
            // A path of fewer than two elements has no end element to move, so it is started again
            // from the two points. Otherwise only the last element moves and the ones before it
            // stay.
            if (line->linePath.elementCount() < 2) {
                line->linePath = QPainterPath(start);
                line->linePath.lineTo(end);
            } else {
                line->linePath.setElementPositionAt(line->linePath.elementCount() - 1, end.x(), end.y());
            }
            line->setPath(line->linePath);
            line->update();
            qDebug() << "Angle set to:" << degrees;
        } else {
            qDebug() << "Failed to cast to MV_GraphicsLineItem. Attempting to update angle using generic method.";
            const QPainterPath current = drawing->path();
            const QPointF start = current.pointAtPercent(0);
            // The length is the straight distance between the two ends of the path. The
            // replacement is a single segment, so bends between the ends are not kept.
            const double length = QLineF(start, current.pointAtPercent(1)).length();
            QPainterPath turned(start);
            turned.lineTo(start.x() + length * qCos(radians), start.y() + length * qSin(radians));
            drawing->setPath(turned);
            qDebug() << "Updated angle using generic method to:" << degrees;
        }
    }
    if (!lines.isEmpty())
        currentScene->markChanged();
    // The selection is dropped here, also when it held no line, while the radius and side count
    // slots keep it and refresh it.
    currentScene->clearSelection();
}

// Gives each selected polygon the side count from the combo. Only drawings that really are
// MV_GraphicsPolygonItem can take it; others marked as polygons are logged and left as they were.
void CentralWindowController::updatePolygonCount()
{
    if (!currentScene || currentScene->selectionList.isEmpty())
        return;
    bool changed = false;
    for (MV_DrawingItem *drawing : selectedDrawingsOfKind(currentScene, MV_DrawingItem::PolygonShape)) {
        qDebug() << "Polygon type detected";
        const int sides = vectorToolsOf(mainWindow)->polyCountCombo->currentText().toInt(nullptr, 10);
        // Text that is not a number converts to 0 and is caught here as well. The combo does not
        // change during the loop, so the slot ends at the first polygon, before any shape is
        // altered.
        if (sides < 3)
            return;
        if (auto *polygon = dynamic_cast<MV_GraphicsPolygonItem *>(drawing)) {
            polygon->sideCount = sides;
            polygon->setPath(polygon->buildPath());
            polygon->update();
            // Set only after a successful cast, so a selection in which no polygon could be
            // changed does not mark the document.
            changed = true;
            qDebug() << "Sides count updated to:" << sides;
        } else {
            qDebug() << "Failed to cast to MV_GraphicsPolygonItem";
        }
    }
    if (changed)
        currentScene->markChanged();
    currentScene->updateSelectedItems();
}

void CentralWindowController::onSketchAdded()
{
    if (!currentScene || !currentScene->sketcher)
        return;
    // activate with Trigger acts like a click on the action and emits triggered, which setChecked
    // would not do.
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

void CentralWindowController::showSketchModeOnTools()
{
    MainMenu *menu = mainWindow->mainMenu;
    // Without a scene or a sketcher the mode counts as selecting. That mode has no entry in the
    // list below, so all five actions end up unchecked.
    const int mode = currentScene && currentScene->sketcher ? currentScene->sketcher->mode : int(SketchSelect);
    const QPair<QAction *, int> tools[] = {{menu->drawLineAction, SketchLine},
                                           {menu->drawEllipseAction, SketchEllipse},
                                           {menu->drawRectAction, SketchRectangle},
                                           {menu->drawPolygonAction, SketchPolygon},
                                           {menu->addTextAction, SketchText}};
    // setChecked emits toggled on a change but not triggered, so showing the mode does not act
    // like a click on a tool.
    for (const auto &tool : tools)
        tool.first->setChecked(tool.second == mode);
}

void CentralWindowController::updateSketchCommands()
{
    Q_UNUSED(sender());
}

// Passes the model on in a fixed order: the machine first, then the open documents, then the
// machine panel.
void CentralWindowController::updateMachineModel(MachineModel currentMachineModel)
{
    mainWindow->machine->setModel(currentMachineModel);
    for (Document *document : qAsConst(documents)) {
        // The scene takes the model before its view is fitted, so the zoom works on a scene that
        // already has the new machine. A document may lack either one.
        if (document->scene)
            document->scene->setMachineModel(currentMachineModel);
        if (document->view)
            document->view->zoomToFit();
    }
    machinePanelController->updateMachineModel(currentMachineModel);
}

// Translates the model's name into the number that the panel takes. The match is exact and
// case-sensitive, and an unknown name gives 0, the same as the first name. Only the panel is
// updated here; the machine and the open documents are reached through updateMachineModel.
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
