/*
 * Turns the inputs of a side panel page and of a canvas overlay into linear or circular copies of
 * the selected plot objects, and runs an update check. Both sets of linear inputs are read into
 * the shared linearSettings, from which buildLinearPreview puts real items into the scene;
 * committing promotes those same items. The circular preview is a single outline item instead, and
 * its copies are cloned when the pattern is added. Settings have to be read before a preview is
 * built from them. The update check downloads a feed file into the data folder, and a separate
 * click reads that file and fills the window.
 */
#include "leftpanel/utilitiespanelcontroller.h"

#include "app/maincentralwidget.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "app/prompt.h"
#include "canvas/centralwindow.h"
#include "canvas/graphics_selectionutilitieswidget.h"
#include "controller/centralwindowcontroller.h"
#include "io/intelhex.h"
#include "geometry/pathflattening.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/updatefeed.h"
#include "leftpanel/utilitiesheaderwidget.h"
#include "model/documentpictures.h"
#include "model/itemfactory.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "platform/datadir.h"
#include "platform/downloadserver.h"
#include "platform/savefile.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QButtonGroup>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <functional>

namespace {

// Coupled writes allowed per edit: two round trips of step and end.
constexpr int MaxCoupledWrites = 4;
// A feed download that receives nothing for this long has failed.
constexpr int FeedTimeoutMs = 60000;
// The largest feed taken; the feed is a few lines of JSON.
constexpr qint64 MaxFeedBytes = 1024 * 1024;
// Why the feed's transfer was ended early (its size, a refused redirect), kept on the reply for
// its end.
const char *const StopReasonProperty = "stopReason";

// Null goes in and out as null. An item that is no QGraphicsObject, or one of another class, also
// gives null, so callers can pass whatever the scene holds.
MV_PlotObject *plotObjectOf(QGraphicsItem *item)
{
    return item ? qobject_cast<MV_PlotObject *>(item->toGraphicsObject()) : nullptr;
}

// The selected plot objects in the order the scene keeps them.
QList<MV_PlotObject *> selectedPlotObjects(const MV_QGraphicsScene *scene)
{
    QList<MV_PlotObject *> objects;
    for (QGraphicsItem *item : scene->selectionList) {
        // Selected items that are no plot objects are dropped, so the result can be shorter than
        // the selection, or empty.
        if (MV_PlotObject *object = plotObjectOf(item))
            objects.append(object);
    }
    return objects;
}

// A list of derived pointers does not convert to a list of base pointers, so each pointer is
// converted singly for clonePlotObjects.
QList<QGraphicsItem *> graphicsItemsOf(const QList<MV_PlotObject *> &objects)
{
    QList<QGraphicsItem *> items;
    for (MV_PlotObject *object : objects)
        items.append(object);
    return items;
}

// Whether the object's path leaves part of it out: images, text and groups that hold them.
bool hasPathlessContent(const MV_PlotObject *object)
{
    switch (object->type()) {
    case ItemType::Image:
    case ItemType::Text:
        return true;
    case ItemType::Group:
        // The search goes down through nested groups: one image at any depth makes the outermost
        // group count as pathless, while an empty group does not.
        for (const MV_PlotObject *child : static_cast<const MV_GroupItem *>(object)->allChildren) {
            if (hasPathlessContent(child))
                return true;
        }
        return false;
    default:
        return false;
    }
}

// What a pattern copies of a vector object: what a run would cut of it, without what is hidden
// inside a group.
QPainterPath patternScenePath(const MV_PlotObject *object)
{
    // The path leaves the object's own coordinates here, so pattern transforms can be applied to
    // it directly as scene transforms.
    return object->sceneTransform().map(object->visiblePath());
}

// What shows of the object in the scene, without what is hidden inside a group.
QRectF visibleSceneRect(const MV_PlotObject *object)
{
    // The result is the upright rectangle around the mapped one. A 10 by 10 square turned by 45
    // degrees gives a rectangle about 14.1 wide and high.
    return object->mapRectToScene(object->visibleBoundingRect());
}

// The area a pattern makes room for: the scene path's bounds, or what shows of the object for
// an object its path does not show completely.
QRectF patternBounds(const MV_PlotObject *object)
{
    // The path is mapped first and measured afterwards, which fits tighter than mapping a
    // rectangle: a circle of diameter 10 turned by 45 degrees still measures 10, not 14.1.
    return hasPathlessContent(object) ? visibleSceneRect(object) : patternScenePath(object).boundingRect();
}

// A preview item: never picked up by a click or a band, drawn above the design.
void showAsPreview(MV_QGraphicsScene *scene, MV_PlotObject *item)
{
    // commitLinearPattern sets the stacking value and the selectable flag again when a preview
    // item becomes part of the design, so a property added here needs its counterpart there.
    item->setItemZValue(1000, 1);
    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    scene->addItem(item);
}

// Takes the item out of the scene it is in, which need not be the current one if the user changed
// scenes after the preview was built. The item must not be null and is gone afterwards.
void removeFromItsScene(MV_PlotObject *item)
{
    if (QGraphicsScene *scene = item->scene())
        scene->removeItem(item);
    delete item;
}

// A count typed into a box; a value above the maximum is replaced by it, in the box too (without
// a second change signal).
double cappedCount(const QString &text, double maximum, const QString &field,
                   const std::function<void(const QString &)> &write)
{
    // With a maximum of 100, a typed 250 returns 100 and the box is rewritten to "100"; a typed 40
    // returns 40 and the box is left alone.
    const double value = pattern::numberOf(text);
    const double count = pattern::capped(value, maximum, field);
    if (count != value)
        write(QString::number(count));
    return count;
}

double countOfCombo(QComboBox *box, double maximum, const QString &field)
{
    // The blocker matters for the copies box: its change signal leads to circleDistanceChanged,
    // which reads the settings again, so an unblocked rewrite would re-enter the reading that is
    // still under way.
    return cappedCount(box->currentText(), maximum, field, [box](const QString &text) {
        const QSignalBlocker quiet(box);
        box->setCurrentText(text);
    });
}

double countOfEdit(QLineEdit *edit, double maximum, const QString &field)
{
    // The overlay's edits rebuild the preview on textChanged, so without the blocker a capped
    // count would start a second preview from inside the reading of the first.
    return cappedCount(edit->text(), maximum, field, [edit](const QString &text) {
        const QSignalBlocker quiet(edit);
        edit->setText(text);
    });
}

} // namespace

UtilitiesPanelController::UtilitiesPanelController(LeftPanelController *parent)
    : QObject(parent)
    , leftPanelController(parent)
    , linearSettings(new LinearPatternSettings)
    , circularSettings(new CircularPatternSettings)
    , dataFolder(platform::dataDir())
{
    // Without a parent no page is looked up and nothing is connected; currentScene then returns
    // null, which the pattern methods take as nothing to do.
    if (!parent)
        return;
    // The left panel and its utilities page must already be built, since the group boxes are taken
    // from the page here and connected right after.
    utilitiesPage = parent->leftPanel->stackedWidget->utilitiesPage;
    linearGroupBox = utilitiesPage->linearGroupBox;
    circularGroupBox = utilitiesPage->circularGroupBox;
    checkUpdateGB = utilitiesPage->checkUpdateGB;
    setupConnections();
}

UtilitiesPanelController::~UtilitiesPanelController() = default;

// Looked up at each call rather than stored, so an action works on the scene that is current at
// that moment. Callers must expect null.
MV_QGraphicsScene *UtilitiesPanelController::currentScene() const
{
    if (!leftPanelController)
        return nullptr;
    CentralWindowController *central = leftPanelController->mainWindowController->centralWindowController;
    return central ? central->currentScene : nullptr;
}

void UtilitiesPanelController::setupConnections()
{
    connectCameraButtons(utilitiesPage->cameraBtn, utilitiesPage->removeOverlayBtn);
    connect(utilitiesPage->checkForUpdatesBtn, &QPushButton::clicked, this,
            &UtilitiesPanelController::checkForUpdates);
    connect(checkUpdateGB->checkVersionsBtn, &QPushButton::clicked, this,
            &UtilitiesPanelController::checkUpdateVersions);
    connect(checkUpdateGB->updateNowBtn, &QPushButton::clicked, this, &UtilitiesPanelController::sendBinFile);
    connect(circularGroupBox, &CircularGroupBox::previewCircularEnabled, this,
            &UtilitiesPanelController::previewCircularPattern);
    connect(linearGroupBox, &LinearGroupBox::previewLinearEnabled, this,
            &UtilitiesPanelController::previewLinearPattern);
    // The string form picks the signal by its parameter type. Both signatures are matched at run
    // time, so renaming the slot or changing its parameter breaks the switch without a compile
    // error.
    connect(utilitiesPage->patternTabGroup, SIGNAL(buttonClicked(QAbstractButton *)), this,
            SLOT(onUtilitiesPatternBtnClicked(QAbstractButton *)));
    // End and copies both rewrite the step, and the step rewrites the end, so these three
    // connections form a loop. writeCoupledText is what keeps it finite.
    connect(circularGroupBox->endPositionTxt, &QComboBox::currentTextChanged, this,
            &UtilitiesPanelController::circleDistanceChanged);
    connect(circularGroupBox->copiesTxt, &QComboBox::currentTextChanged, this,
            &UtilitiesPanelController::circleDistanceChanged);
    connect(circularGroupBox->stepTxt, &QComboBox::currentTextChanged, this,
            &UtilitiesPanelController::circleEndPositionChanged);
    // The first reading fills both settings from the values the boxes start with, before any edit
    // has happened.
    updateCircularPattern();
    updateLinearPattern();
    // Both "OK"s take the selection of the moment; the linear one rebuilds its preview from it.
    connect(linearGroupBox->okBtn, &QToolButton::clicked, this, &UtilitiesPanelController::addLinearPattern);
    connect(circularGroupBox->okBtn, &QToolButton::clicked, this, [this] {
        MV_QGraphicsScene *scene = currentScene();
        // addCircularPatterns works from patternSources, not from the selection, so the list has
        // to be filled here first. Without a scene it is emptied, which drops the pointers of an
        // earlier run.
        patternSources = scene ? scene->selectionList : QList<QGraphicsItem *>();
        addCircularPatterns();
    });
    connect(circularGroupBox->cancelBtn, &QToolButton::clicked, this,
            &UtilitiesPanelController::discardCircularPatterns);
    connect(linearGroupBox->cancelBtn, &QToolButton::clicked, this,
            &UtilitiesPanelController::discardLinearPatterns);
    connect(linearGroupBox->flycutCheckBox, &QCheckBox::stateChanged, this,
            &UtilitiesPanelController::setFlycutPreview);

    MainWindow *window = leftPanelController->mainWindow;
    // The overlay belongs to the canvas, which may not exist when the panel is built. Then only
    // the page's own inputs are connected.
    if (window && window->centralWidget && window->centralWidget->centralWindow)
        connectSelectionUtilities(window->centralWidget->centralWindow->selectionUtilitiesWidget);
}

// ---- settings ---------------------------------------------------------------------------------

void UtilitiesPanelController::updateLinearPattern()
{
    LinearPatternSettings &s = *linearSettings;
    // Reading can also write: a count above its maximum is corrected in the box during this call.
    s.xColumns = countOfCombo(linearGroupBox->xColumnsTxt, pattern::MaxColumns, QStringLiteral("X Columns"));
    s.xSpacing = pattern::numberOf(linearGroupBox->xSpacingTxt->currentText());
    s.yRows = countOfCombo(linearGroupBox->yRowsTxt, pattern::MaxRows, QStringLiteral("Y Rows"));
    s.ySpacing = pattern::numberOf(linearGroupBox->ySpacingTxt->currentText());
    s.reverseX = linearGroupBox->revDirectionX->isChecked();
    s.mirrorColumnsX = linearGroupBox->mirrorColsX->isChecked();
    s.mirrorColumnsY = linearGroupBox->mirrorColsY->isChecked();
    s.reverseY = linearGroupBox->revDirectionY->isChecked();
    s.mirrorRowsX = linearGroupBox->mirrorRowsX->isChecked();
    s.mirrorRowsY = linearGroupBox->mirrorRowsY->isChecked();
    // The page has no shift inputs, but the overlay does and writes to the same settings. Without
    // this reset its last shifts would carry over into a pattern made from the page.
    s.xShift = 0;
    s.yShift = 0;
}

void UtilitiesPanelController::updateCircularPattern()
{
    CircularPatternSettings &s = *circularSettings;
    s.startAngle = pattern::numberOf(circularGroupBox->startPositionTxt->currentText());
    s.endAngle = pattern::numberOf(circularGroupBox->endPositionTxt->currentText());
    s.stepAngle = pattern::numberOf(circularGroupBox->stepTxt->currentText());
    s.copies = countOfCombo(circularGroupBox->copiesTxt, pattern::MaxCopies, QStringLiteral("Copies"));
    s.centreX = pattern::numberOf(circularGroupBox->centerXEdit->text());
    s.centreY = pattern::numberOf(circularGroupBox->centerYEdit->text());
    s.equalSpacing = circularGroupBox->equalSpacing->isChecked();
    s.rotateCopies = circularGroupBox->rotateObject->isChecked();
}

// ---- linear pattern ---------------------------------------------------------------------------

void UtilitiesPanelController::previewLinearPattern()
{
    updateLinearPattern();
    buildLinearPreview();
}

// Builds from linearSettings as they stand, without reading any input, so that the page and the
// overlay can share it. Each caller has to read its own inputs first.
void UtilitiesPanelController::buildLinearPreview()
{
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    const QList<MV_PlotObject *> sources = selectedPlotObjects(scene);
    // This return comes before the old preview is discarded, so an edit made with nothing selected
    // leaves the last preview on the canvas.
    if (sources.isEmpty())
        return;
    QRectF patternRect;
    QList<QPainterPath> scenePaths;
    for (int k = 0; k < sources.size(); ++k) {
        MV_PlotObject *source = sources.at(k);
        scenePaths.append(patternScenePath(source));
        // All sources together form one block, so they keep their arrangement within each cell.
        // Sources reaching from 0 to 10 and from 20 to 30 in x make a block 30 wide, and the cells
        // are worked out from that.
        patternRect = k == 0 ? patternBounds(source) : patternRect.united(patternBounds(source));
    }
    const QList<QTransform> cells = pattern::linearCells(*linearSettings, patternRect);

    // The old preview goes before the new items are added, so repeated edits do not pile up copies
    // in the scene.
    discardLinearPatterns();
    int index = 0;
    for (const QTransform &cell : cells) {
        for (int k = 0; k < sources.size(); ++k) {
            MV_PlotObject *source = sources.at(k);
            // The number runs on over both loops: 12 cells and 2 sources give linearTest_0 to
            // linearTest_23, with the sources of one cell next to each other.
            const QString name = QStringLiteral("linearTest_%1").arg(index++);
            MV_PlotObject *item = nullptr;
            if (hasPathlessContent(source)) {
                // A copy of the whole object, since its path does not show it.
                item = clonePlotObject(source);
                // Qt applies the left factor first, so the cell moves the object in scene units.
                // For an object scaled by 2, a cell that shifts by 15 moves it by 15; with the
                // factors swapped it would move by 30.
                item->setTransform(item->transform() * cell);
                item->name = name;
            } else {
                // The path already contains the source's scene transform and the cell, so the new
                // item gets an identity transform. Passing the source's transform as well would
                // apply it twice.
                item = new MV_DrawingItem(cell.map(scenePaths.at(k)), name, QTransform(), 0, nullptr);
                item->setPlotMode(source->plotMode);
            }
            // Copies start from the default laser settings, each with a record of its own.
            item->plotProperties = copyOfDefaultPlotProperties();
            showAsPreview(scene, item);
            // The list holds guarded pointers: an item deleted elsewhere, for instance together
            // with its scene, reads as null here instead of dangling.
            linearPreviewItems.append(item);
        }
    }
    scene->update();
}

void UtilitiesPanelController::addLinearPattern()
{
    // With nothing selected this leaves an older preview standing, and commitLinearPattern then
    // declines too, because it finds no sources.
    previewLinearPattern();
    commitLinearPattern();
}

// Makes the preview items themselves the pattern, without cloning them again, so what was
// previewed is what enters the design. The preview must have been built before.
void UtilitiesPanelController::commitLinearPattern()
{
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    const QList<MV_PlotObject *> sources = selectedPlotObjects(scene);
    QList<MV_PlotObject *> copies;
    for (const QPointer<MV_PlotObject> &item : qAsConst(linearPreviewItems)) {
        // Passes over items that were deleted in the meantime and items that sit in a scene other
        // than the current one.
        if (item && item->scene() == scene)
            copies.append(item);
    }
    // Without a selection the preview stays; without copies nothing happens at all.
    if (sources.isEmpty() || copies.isEmpty())
        return;
    // Asked before any copy is renamed or handed to the design, so a refusal costs the preview
    // alone and the sources stay visible. An empty text means the copies are admitted.
    const QString refusal = admitPictures(scene, copies, QStringLiteral("No pattern was made."));
    if (!refusal.isEmpty()) {
        discardLinearPatterns();
        Prompt::critical(leftPanelController->mainWindow, QStringLiteral("Error"), refusal);
        return;
    }
    for (int i = 0; i < copies.size(); ++i) {
        MV_PlotObject *copy = copies.at(i);
        copy->name = QStringLiteral("LinearPattern_Item_%1").arg(i);
        // Takes back what showAsPreview set, since from here on the copy has to stack and be
        // selected like other objects.
        copy->setItemZValue(0, 1);
        copy->setFlag(QGraphicsItem::ItemIsSelectable, true);
        scene->addPlotObject(copy);
    }
    // Cleared without deleting: the items now belong to the design, and a later
    // discardLinearPatterns would otherwise remove them from it.
    linearPreviewItems.clear();
    // The sources are hidden rather than deleted, and the copies are what remains in view.
    scene->hideItems(sources);
    scene->update();
}

// Deletes the whole linear preview. Several paths call it without knowing whether there is one, so
// a call with an empty list returns quietly.
void UtilitiesPanelController::discardLinearPatterns()
{
    if (linearPreviewItems.isEmpty())
        return;
    qDebug() << "discardLinearPatterns::Removed" << linearPreviewItems.size() << "items";
    for (const QPointer<MV_PlotObject> &item : qAsConst(linearPreviewItems)) {
        if (item)
            removeFromItsScene(item);
    }
    linearPreviewItems.clear();
}

// ---- circular pattern -------------------------------------------------------------------------

namespace {

QList<QRectF> sceneRectsOf(const QList<MV_PlotObject *> &sources)
{
    QList<QRectF> rects;
    for (MV_PlotObject *source : sources)
        rects.append(visibleSceneRect(source));
    return rects;
}

// The centre of the sources taken together, in the scene: what a circular copy puts on the circle.
QPointF circularAnchor(const QList<QRectF> &sourceRects)
{
    // This is the centre of the joint bounds, not the mean of the single centres: rectangles from
    // 0 to 10 and from 10 to 40 in x give 20, not 15. Without sources it is the origin.
    QRectF united;
    for (const QRectF &rect : sourceRects)
        united = united.isNull() ? rect : united.united(rect);
    return united.center();
}

// Where a copy of `source` placed by `placement` ends up: the source's scene transform followed
// by the placement in the scene.
QTransform placedTransform(const QTransform &placement, const MV_PlotObject *source)
{
    return source->sceneTransform() * placement;
}

} // namespace

// Collects every copy into one outline item instead of making an item for each. With nothing
// selected the outline stays empty and still replaces the old preview, whereas the linear preview
// would be left standing.
void UtilitiesPanelController::previewCircularPattern()
{
    qDebug() << " PREVIEW Circle";
    updateCircularPattern();
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    const CircularPatternSettings &s = *circularSettings;
    const QList<MV_PlotObject *> sources = selectedPlotObjects(scene);
    const QList<QRectF> rects = sceneRectsOf(sources);
    const double radius = pattern::circularRadius(QPointF(s.centreX, s.centreY), rects);
    const QPointF anchor = circularAnchor(rects);
    qDebug() << "end_position :: CircularPattern ::" << s.endAngle;

    QPainterPath outline;
    for (double angle : pattern::circularAngles(s)) {
        // One placement serves all sources at this angle, and they share one anchor, so a
        // selection of several objects moves as a unit.
        const QTransform placement = pattern::circularPlacement(s, radius, angle, anchor);
        for (MV_PlotObject *source : sources) {
            const QTransform transform = placedTransform(placement, source);
            // The copies keep what is hidden inside a group hidden: their outline leaves it out.
            const QPainterPath path = source->visiblePath();
            if (!path.isEmpty()) {
                for (const QPolygonF &polygon : getPolygonsFromPathUnrefined(transform.map(path), 0))
                    outline.addPolygon(polygon);
            }
            // What the path does not show appears as its frame.
            if (hasPathlessContent(source)) {
                // The frame is mapped as a polygon, so that of a turned image appears turned;
                // mapping it as a rectangle would give the upright box around it. A group that
                // mixes paths and images shows both its outline and this frame.
                const QPolygonF frame = transform.map(QPolygonF(source->visibleBoundingRect()));
                outline.addPolygon(QPolygonF(frame) << frame.first());
            }
        }
    }
    if (circularPreviewItem) {
        qDebug() << "updateCircularPattern:: Removed";
        removeFromItsScene(circularPreviewItem);
    }
    // The outline is already in scene coordinates, hence the identity transform.
    auto *item = new MV_DrawingItem(outline, QStringLiteral("circularTest"), QTransform(), 0, nullptr);
    item->setPlotMode(PlotOutline);
    showAsPreview(scene, item);
    circularPreviewItem = item;
    qDebug() << "circularItem:: Added";
    scene->update();
}

// Clones the sources once for each angle and puts the clones in their place. patternSources holds
// plain pointers, so it must be filled immediately before the call, as the "OK" handler does.
void UtilitiesPanelController::addCircularPatterns()
{
    updateCircularPattern();
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    const CircularPatternSettings &s = *circularSettings;
    QList<MV_PlotObject *> sources;
    for (QGraphicsItem *item : qAsConst(patternSources)) {
        if (MV_PlotObject *object = plotObjectOf(item))
            sources.append(object);
    }
    const QList<QRectF> rects = sceneRectsOf(sources);
    // Radius, anchor and placement come from the same functions as in previewCircularPattern. A
    // change to one of the two methods has to be made in the other, or the copies land away from
    // their preview.
    const double radius = pattern::circularRadius(QPointF(s.centreX, s.centreY), rects);
    const QPointF anchor = circularAnchor(rects);
    qDebug() << "end_position :: CircularPattern ::" << s.endAngle;

    // Exactly the positions the preview shows.
    QList<MV_PlotObject *> copies;
    for (double angle : pattern::circularAngles(s)) {
        const QTransform placement = pattern::circularPlacement(s, radius, angle, anchor);
        // Five angles and two sources make ten clones. None of them is in a scene yet.
        const QList<MV_PlotObject *> placed = clonePlotObjects(graphicsItemsOf(sources));
        for (MV_PlotObject *copy : placed) {
            // A copy starts at its source's scene transform, at the top level.
            copy->setTransform(copy->transform() * placement);
            qDebug() << placement.map(anchor);
        }
        copies += placed;
    }
    // The preview goes whatever happens next, also when there are no copies or the pictures are
    // refused.
    if (circularPreviewItem) {
        qDebug() << "updateCircularPattern:: Removed";
        removeFromItsScene(circularPreviewItem);
    }
    // No copy: the sources stay as they are and nothing enters the history.
    if (copies.isEmpty()) {
        scene->clearSelection();
        return;
    }
    const QString refusal = admitPictures(scene, copies, QStringLiteral("No pattern was made."));
    if (!refusal.isEmpty()) {
        // The clones have not been handed to the scene at this point, so nothing else would delete
        // them. The linear pattern discards its preview instead, because its copies are already
        // scene items.
        qDeleteAll(copies);
        Prompt::critical(leftPanelController->mainWindow, QStringLiteral("Error"), refusal);
        return;
    }
    // The copies take the sources' place in the selection, so hiding the sources changes it no more.
    scene->addItemsAsSelection(copies, false);
    scene->hideItems(sources);
}

void UtilitiesPanelController::discardCircularPatterns()
{
    if (!circularPreviewItem)
        return;
    qDebug() << "discardCircularPatterns::Removed";
    removeFromItsScene(circularPreviewItem);
}

// Writing the text a box already shows emits no change signal, which is how the exchange ends once
// step and end agree.
void UtilitiesPanelController::writeCoupledText(QComboBox *box, const QString &text)
{
    // A start that is no whole number can make each round trip move the end by a degree, so the
    // exchange stops after two round trips whatever the texts say.
    if (couplingDepth >= MaxCoupledWrites)
        return;
    // The change handlers run inside setCurrentText, so the counter measures nesting. An edited
    // copies box writes step at depth 1, end at 2, step at 3 and end at 4; the next write is
    // refused. As the calls return the counter falls back to 0, ready for the next edit.
    ++couplingDepth;
    box->setCurrentText(text);
    --couplingDepth;
}

void UtilitiesPanelController::circleDistanceChanged()
{
    // The new step text is computed from the settings, so they have to take in the edit first.
    updateCircularPattern();
    writeCoupledText(circularGroupBox->stepTxt, pattern::stepTextFor(*circularSettings));
}

void UtilitiesPanelController::circleEndPositionChanged()
{
    // As above, the step just typed has to reach the settings before the end is derived from it.
    updateCircularPattern();
    writeCoupledText(circularGroupBox->endPositionTxt, pattern::endTextFor(*circularSettings));
}

// ---- page switch, fly cut ---------------------------------------------------------------------

void UtilitiesPanelController::onUtilitiesPatternBtnClicked(QAbstractButton *button)
{
    if (button == utilitiesPage->linearPatternBtn) {
        linearGroupBox->show();
        circularGroupBox->hide();
        previewLinearPattern();
        // The other tool's preview is discarded so that one pattern shows at a time. A button that
        // is neither of the two changes nothing.
        discardCircularPatterns();
    } else if (button == utilitiesPage->circularPatternBtn) {
        circularGroupBox->show();
        linearGroupBox->hide();
        previewCircularPattern();
        discardLinearPatterns();
    }
}

void UtilitiesPanelController::setFlycutPreview(int state)
{
    // Unchecking the box does nothing here; it does not undo the fly cut.
    if (state != Qt::Checked)
        return;
    if (CentralWindowController *central = leftPanelController->mainWindowController->centralWindowController)
        central->performFlyCut();
}

void UtilitiesPanelController::removePreviousItem()
{
    MV_QGraphicsScene *scene = currentScene();
    if (!scene || !previousItem)
        return;
    // The item must be in the current scene, unlike with removeFromItsScene. Removing it hands
    // ownership back to the caller, hence the delete, and the cleared pointer turns a second call
    // into a no-op.
    scene->removeItem(previousItem);
    delete previousItem;
    previousItem = nullptr;
}

// ---- update check and firmware file -----------------------------------------------------------

void UtilitiesPanelController::checkForUpdates()
{
    // The window opens without waiting for the download and is not filled by it. Its texts change
    // when the versions button runs checkUpdateVersions.
    checkUpdateGB->show();
    downloadUpdateFeed();
}

void UtilitiesPanelController::downloadUpdateFeed()
{
    QUrl url = platform::downloadServerUrl();
    // The file name is appended to the server's own path: "/files" becomes "/files/" followed by
    // the feed's name.
    url.setPath(url.path() + QLatin1Char('/') + QLatin1String(updatefeed::FeedFileName));
    QString reason;
    // The address is checked before a file is opened or a transfer is started, so a refused one
    // leaves no trace but the log line.
    if (!platform::isAllowedDownloadUrl(url, &reason)) {
        qWarning() << "Download failed:" << reason;
        return;
    }
    // The feed replaces updates.json only once all of it arrived.
    auto *feed = new QSaveFile(QDir(dataFolder).filePath(QLatin1String(updatefeed::FeedFileName)));
    if (!feed->open(QIODevice::WriteOnly)) {
        qWarning() << "Download failed: cannot write" << feed->fileName() << feed->errorString();
        // The file has no parent until requestFeed gives it one, so it has to be deleted by hand
        // here.
        delete feed;
        return;
    }
    // Created at the first download and kept for later ones, with this controller as its owner.
    if (!network)
        network = new QNetworkAccessManager(this);
    // The list of visited addresses starts with the feed's own and is passed on from one redirect
    // to the next.
    requestFeed(url, feed, QStringList{url.toString()});
}

// Runs one transfer of the feed. A redirect ends it and calls this method again with the same file
// and a longer list of visited addresses, so the file can pass through several replies before it
// is committed.
void UtilitiesPanelController::requestFeed(const QUrl &url, QSaveFile *feed, const QStringList &visited)
{
    QNetworkRequest request = platform::downloadRequest(url);
    request.setTransferTimeout(FeedTimeoutMs);
    QNetworkReply *reply = platform::startDownload(*network, request);
    // A transfer that ends early takes its unfinished file along; the old feed stays.
    feed->setParent(reply);
    // The reason has to be stored before the abort, because aborting leads to finished, whose
    // handler reads it.
    auto stop = [reply](const QString &reason) {
        reply->setProperty(StopReasonProperty, reason);
        reply->abort();
    };
    connect(reply, &QNetworkReply::metaDataChanged, feed, [this, reply, feed, visited, stop] {
        const QUrl target = platform::redirectTarget(reply);
        if (target.isEmpty()) {
            // The feed is small: a longer one announced ends the transfer before its body.
            const QString problem = platform::downloadSizeProblem(reply, 0, MaxFeedBytes);
            if (!problem.isEmpty())
                stop(problem);
            return;
        }
        // The captured list is constant inside the handler, so checkRedirect gets a copy, which
        // then travels on to the next transfer.
        QStringList hops = visited;
        const QString refusal = platform::checkRedirect(&hops, target);
        if (!refusal.isEmpty()) {
            stop(refusal);
            return;
        }
        // The redirect's own body is not wanted; the feed moves on to the next transfer once
        // the addresses are checked.
        disconnect(reply, nullptr, this, nullptr);
        // The size and data handlers have the feed as receiver, the finished handler has this
        // controller; both sets must be gone before the abort below. Otherwise onDownloadFinished
        // would treat a followed redirect as a failed download.
        disconnect(reply, nullptr, feed, nullptr);
        // The old reply is about to be deleted and would take the file with it as its child. The
        // controller holds the file until the next transfer adopts it.
        feed->setParent(this);
        platform::checkRedirectAddresses(reply->url(), target, feed, [this, feed, target, hops](const QString &refusal) {
            if (refusal.isEmpty()) {
                requestFeed(target, feed, hops);
                return;
            }
            qWarning() << "Download failed:" << refusal;
            // No reply owns the file at this point, so it is deleted here. Destroying a QSaveFile
            // that was not committed leaves the previous feed as it was.
            feed->deleteLater();
        });
        reply->abort();
        reply->deleteLater();
    });
    connect(reply, &QNetworkReply::readyRead, feed, [reply, feed, stop] {
        const QByteArray data = reply->readAll();
        // The chunk is counted before it is written. With 1,048,000 bytes in the file and 1,000
        // more arriving, the sum of 1,049,000 exceeds the limit of 1,048,576 and the transfer
        // stops without writing them.
        const QString problem = platform::downloadSizeProblem(reply, feed->pos() + data.size(), MaxFeedBytes);
        if (!problem.isEmpty())
            stop(problem);
        else if (feed->write(data) != data.size())
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, feed] { onDownloadFinished(reply, feed); });
}

// Ends a transfer in steps that each run only while no problem is known, so the first problem is
// the one reported. Deleting the reply later also deletes the file, its child; if that was not
// committed, the old feed stays.
void UtilitiesPanelController::onDownloadFinished(QNetworkReply *reply, QSaveFile *feed)
{
    reply->deleteLater();
    // A stored reason comes first, since the reply itself would merely report that it was aborted.
    // After a failed write no reason is stored, and the text comes from the reply.
    QString problem = reply->property(StopReasonProperty).toString();
    if (problem.isEmpty())
        problem = platform::downloadFailure(reply);
    // Bytes can still be waiting after the last readyRead. They count towards the size limit like
    // the earlier ones.
    const QByteArray rest = problem.isEmpty() ? reply->readAll() : QByteArray();
    if (problem.isEmpty())
        problem = platform::downloadSizeProblem(reply, feed->pos() + rest.size(), MaxFeedBytes);
    if (problem.isEmpty()) {
        QString error;
        // An empty rest writes 0 bytes, which is no failure, so only a negative result counts. If
        // the write fails, the commit is skipped and error stays empty, which is why the message
        // falls back to the file's own error text.
        if (feed->write(rest) < 0 || !platform::commitCompletely(*feed, &error))
            problem = QStringLiteral("cannot write %1: %2")
                          .arg(feed->fileName(), error.isEmpty() ? feed->errorString() : error);
    }
    if (!problem.isEmpty()) {
        qWarning() << "Download failed:" << problem;
        return;
    }
    qDebug() << "JSON file downloaded successfully.";
}

// Reads whatever feed the last successful download left in the data folder. It does not wait for a
// running transfer, so after a failed or unfinished one it judges by the older file.
void UtilitiesPanelController::checkUpdateVersions()
{
    const QString path = QDir(dataFolder).filePath(QString::fromLatin1(updatefeed::FeedFileName));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "Could not open file:" << path;
        return;
    }
    const updatefeed::Reading reading = updatefeed::readFeed(file.readAll());
    file.close();
    const QString board = QString::fromLatin1(updatefeed::BoardKey);
    // Invalid JSON and a missing board leave the labels and the update button as they were; the
    // other two outcomes set both labels and show or hide the button.
    switch (reading.outcome) {
    case updatefeed::Reading::InvalidJson:
        qWarning() << "Invalid JSON data.";
        return;
    case updatefeed::Reading::BoardMissing:
        qDebug() << "Board" << board << "not found in updates. Assuming no update available.";
        return;
    case updatefeed::Reading::UpdateAvailable:
        checkUpdateGB->versionLabel->setText(QStringLiteral("Update available for board ") + board);
        checkUpdateGB->statusLabel->setText(QStringLiteral("New Version Available ") + reading.version);
        checkUpdateGB->updateNowBtn->show();
        // Only logged: nothing fetches or runs what the feed names.
        qDebug() << "Firmware URL:" << reading.firmwareUrl;
        return;
    case updatefeed::Reading::UpToDate:
        checkUpdateGB->versionLabel->setText(QStringLiteral("No Update available for board ") + board);
        checkUpdateGB->statusLabel->setText(QStringLiteral("You are on the latest version"));
        checkUpdateGB->updateNowBtn->hide();
        qDebug() << "You are on the latest version for board" << board << ".";
        return;
    }
}

// Converts one hex file in the data folder to a binary file beside it; nothing is sent. Both names
// are fixed and do not depend on the version or address the feed gave. The outcome is only logged.
void UtilitiesPanelController::sendBinFile()
{
    const QDir folder(dataFolder);
    const intelhex::Result result =
        intelhex::convertFile(folder.filePath(QStringLiteral("Vantrel_Pro_v9_board_Yellow_15_3.hex")),
                              folder.filePath(QStringLiteral("Vantrel_Pro_v9.bin")));
    if (!result.ok) {
        qWarning() << "Hex file not converted:" << result.describe();
        return;
    }
    qDebug() << "Hex file successfully converted to binary.";
}

// ---- the canvas overlay -----------------------------------------------------------------------

void UtilitiesPanelController::connectSelectionUtilities(Graphics_SelectionUtilitiesWidget *widget)
{
    selectionUtilities = widget;
    // The stored pointer is null in this case, which previewOverlayPattern checks for.
    if (!widget)
        return;
    LinearPatternGroupBox *box = widget->linearPatternGroupBox;
    // The box starts from the values the utilities page starts with.
    const QList<QPair<QLineEdit *, const char *>> starts{{box->xCountEdit, "4"},    {box->yCountEdit, "3"},
                                                         {box->xDistanceEdit, "15"}, {box->yDistanceEdit, "10"},
                                                         {box->xShiftEdit, "0"},     {box->yShiftEdit, "0"}};
    for (const auto &start : starts) {
        // The text is set before the signal is connected, so the six starting values do not each
        // ask for a preview.
        start.first->setText(QLatin1String(start.second));
        connect(start.first, &QLineEdit::textChanged, this, &UtilitiesPanelController::previewOverlayPattern);
    }
    for (QCheckBox *flip : {static_cast<QCheckBox *>(box->xMirrorCB), static_cast<QCheckBox *>(box->yMirrorCB)})
        connect(flip, &QCheckBox::stateChanged, this, &UtilitiesPanelController::previewOverlayPattern);
    // Listens to toggled rather than clicked, so that it also runs when addOverlayPattern and
    // closeOverlayPattern uncheck the button in code.
    connect(widget->linearPatternBtn, &QPushButton::toggled, this, [this](bool open) {
        if (open) {
            // One pattern preview at a time, as on the page's switch.
            discardCircularPatterns();
            previewOverlayPattern();
        } else
            discardLinearPatterns();
    });
    connect(box->okButton, &QPushButton::clicked, this, &UtilitiesPanelController::addOverlayPattern);
    connect(box->cancelButton, &QPushButton::clicked, this, &UtilitiesPanelController::closeOverlayPattern);
    // The circular pattern's inputs are on the utilities page.
    connect(widget->circularPatternBtn, &QPushButton::clicked, this, [this, widget] {
        // The button works as a shortcut and must not stay pressed on the overlay.
        widget->circularPatternBtn->setChecked(false);
        leftPanelController->leftPanel->headerWidget->utilitiesTabBtn->click();
        // A click, unlike setChecked, makes the button group report it, and that runs
        // onUtilitiesPatternBtnClicked: the page switches to the circular box and the linear
        // preview is discarded.
        utilitiesPage->circularPatternBtn->click();
    });
    connect(widget->distributeBtn, &QPushButton::clicked, this, [this, widget] {
        widget->distributeBtn->setChecked(false);
        if (MV_QGraphicsScene *scene = currentScene())
            scene->distributeSelectedItems();
    });
}

void UtilitiesPanelController::readOverlaySettings()
{
    const LinearPatternGroupBox *box = selectionUtilities->linearPatternGroupBox;
    // Starting from fresh settings gives the fields the overlay has no input for, such as the
    // reverse switches, their defaults instead of what the page last stored.
    LinearPatternSettings s;
    s.xColumns = countOfEdit(box->xCountEdit, pattern::MaxColumns, QStringLiteral("X Count"));
    s.yRows = countOfEdit(box->yCountEdit, pattern::MaxRows, QStringLiteral("Y Count"));
    s.xSpacing = pattern::numberOf(box->xDistanceEdit->text());
    s.ySpacing = pattern::numberOf(box->yDistanceEdit->text());
    s.xShift = pattern::numberOf(box->xShiftEdit->text());
    s.yShift = pattern::numberOf(box->yShiftEdit->text());
    s.mirrorColumnsX = box->xMirrorCB->isChecked();
    s.mirrorRowsY = box->yMirrorCB->isChecked();
    *linearSettings = s;
}

void UtilitiesPanelController::previewOverlayPattern()
{
    // Edits made while the overlay's tool is closed neither touch the shared settings nor draw
    // anything.
    if (!selectionUtilities || !selectionUtilities->linearPatternBtn->isChecked())
        return;
    readOverlaySettings();
    buildLinearPreview();
}

void UtilitiesPanelController::addOverlayPattern()
{
    readOverlaySettings();
    buildLinearPreview();
    commitLinearPattern();
    // Unchecking comes last because it triggers discardLinearPatterns, which would delete the
    // items before they were committed. By now the list is empty after a commit, and a preview
    // that could not be committed is cleared away.
    selectionUtilities->linearPatternBtn->setChecked(false);
}

void UtilitiesPanelController::closeOverlayPattern()
{
    discardLinearPatterns();
    // If the button was checked, this calls discardLinearPatterns a second time, which finds the
    // list empty and returns.
    selectionUtilities->linearPatternBtn->setChecked(false);
}
