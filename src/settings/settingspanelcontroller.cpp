/*
 * Links the widgets of the settings panel with the laser settings of the selected plot objects, in
 * both directions. An accepted field value runs from its slot through writeField, which checks the
 * range, to editSelectedRecords, which gives an object a private "Custom" record before changing
 * it. In the other direction a record is shown in the panel with the field slots disconnected,
 * because filling the fields would otherwise count as editing. Presets reach the objects through
 * the plotPropertyChanged signal and are shared, not copied. The range fields must be attached
 * before the slots are connected.
 */
#include "settings/settingspanelcontroller.h"

#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "canvas/centralwindow.h"
#include "controller/centralwindowcontroller.h"
#include "model/document.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "settings/presets.h"
#include "settings/settingsscrollarea.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/rangefield.h"

#include <QDebug>
#include <algorithm>

using namespace settingsfields;

// The panel widgets must exist before this runs, since their pointers are fetched through the
// parent. The last three members read propertiesGroupBox, and C++ initialises members in the order
// of their declaration, so the class must declare that one before them.
SettingsPanelController::SettingsPanelController(CentralWindowController *parent)
    : QObject(parent)
    , centralWindowController(parent)
    , mainWindow(parent->mainWindow)
    , centralWindow(parent->centralWindow)
    , propertiesGroupBox(parent->centralWindow->settingsAndMachineWidget->settingsScrollArea->propertiesGroupBox)
    , propertiesFileGroupBox(propertiesGroupBox->propertiesFileGroupBox)
    , infillPropertiesGroupBox(propertiesGroupBox->infillPropertiesGroupBox)
    , outlinePropertiesGroupBox(propertiesGroupBox->outlinePropertiesGroupBox)
{
    // Handing out this before construction is finished works because that constructor only stores
    // its pointers and connects signals.
    propertiesFileGBController =
        new PropertiesFileGBController(this, mainWindow, centralWindow, propertiesFileGroupBox);
    // Must come before the two connect calls: connectText asks RangeField::of for the field that
    // is attached here.
    attachRangeFields();
    connectInfillSlots();
    connectOutlineSlots();
    QComboBox *mode = outlinePropertiesGroupBox->runPolygonModeCombo;
    // The combo's signal reports only later changes, so the starting mode is passed on by hand.
    // Index 0 stands for the distance mode.
    setRunPolygonMode(mode->currentIndex() == 0);
    connect(mode, &QComboBox::currentTextChanged, this, &SettingsPanelController::runPolygonModeChanged);
    connect(propertiesFileGroupBox, &PropertiesFileGroupBox::plotPropertyChanged, this,
            &SettingsPanelController::on_PlotProperty_Changed);
}

// Both conditions are needed. An object may hold a "Custom" record that belongs to another object;
// it then does not count as private, and an edit makes a copy instead of changing both objects. A
// null record gives false.
bool SettingsPanelController::hasPrivateRecord(const QObject *object, const PlotProperties *record)
{
    return record && record->name == QLatin1String("Custom") && record->privateOwner == object;
}

// Keeps the controller's flag and the two menu entries in agreement, with exactly one entry set to
// checked. The combo itself is not touched, so a call from its own signal cannot loop.
void SettingsPanelController::setRunPolygonMode(bool distance)
{
    centralWindowController->runPolygonModeDistance = distance;
    SortPolygonsMenu *menu = mainWindow->mainMenu->sortPolygonsMenu;
    menu->sortByDistanceAction->setChecked(distance);
    menu->sortByChainsAction->setChecked(!distance);
}

// A text other than these two leaves the mode as it is.
void SettingsPanelController::runPolygonModeChanged(const QString &propStr)
{
    if (propStr == QLatin1String("Distance"))
        setRunPolygonMode(true);
    else if (propStr == QLatin1String("Chain"))
        setRunPolygonMode(false);
}

// Setting the widgets emits the same signals as a user's edit. Were the slots still connected,
// showing a record could write its values into the selected objects and turn shared presets into
// "Custom" copies.
void SettingsPanelController::updateInfillProps(InfillProperties props)
{
    disconnectInfillSlots();
    infillPropertiesGroupBox->setInfillProperties(props);
    connectInfillSlots();
}

// Needs the same guard as the infill fields; the infill slots stay connected meanwhile.
void SettingsPanelController::updateOutlineProps(OutlineProperties props)
{
    disconnectOutlineSlots();
    outlinePropertiesGroupBox->setOutlineProperties(props);
    connectOutlineSlots();
}

// Only shows the record: no object is changed and no document is marked. Both groups of slots are
// off, because setPlotProperties gets the infill and the outline values in one call.
void SettingsPanelController::updatePlotPropertiesFromScene(PlotProperties *props)
{
    if (!props)
        return;
    disconnectInfillSlots();
    disconnectOutlineSlots();
    propertiesGroupBox->setPlotProperties(props);
    connectInfillSlots();
    connectOutlineSlots();
}

// Gives the record to the selection first, through the signal, and then shows it. The slots stay
// off until both are done, so that filling the fields does not replace the record just assigned
// with private copies.
void SettingsPanelController::updatePlotPropertiesToScene(PlotPropertiesPtr props)
{
    if (!props)
        return;
    disconnectInfillSlots();
    disconnectOutlineSlots();
    emit propertiesFileGroupBox->plotPropertyChanged(props);
    propertiesGroupBox->setPlotProperties(props.data());
    connectInfillSlots();
    connectOutlineSlots();
}

namespace {

// Gives null for a null item, for an item that is no QGraphicsObject and for objects of another
// class, so callers need a single test.
MV_PlotObject *plotObjectOf(QGraphicsItem *item)
{
    return item ? qobject_cast<MV_PlotObject *>(item->toGraphicsObject()) : nullptr;
}

} // namespace

// Looks through each open document, not just the current one, because a preset's record can be
// shared between them. Records are compared by address: an object with equal values in a record of
// its own is not affected by the change and does not count.
void SettingsPanelController::markDocumentsUsing(const PlotProperties *record)
{
    for (const Document *document : qAsConst(centralWindowController->documents)) {
        MV_QGraphicsScene *scene = document->scene;
        if (!scene)
            continue;
        // Unsorted: a copy of the scene's own list.
        const QList<QGraphicsItem *> items = scene->items(Qt::SortOrder(-1));
        // Stops at the first user found, as one is enough to mark the scene.
        const bool uses = std::any_of(items.cbegin(), items.cend(), [record](QGraphicsItem *item) {
            const MV_PlotObject *object = plotObjectOf(item);
            return object && object->plotProperties.data() == record;
        });
        if (uses)
            scene->markChanged();
    }
}

// The selected objects end up sharing one record. This is what lets a later save of the preset
// reach them without visiting them one by one.
void SettingsPanelController::on_PlotProperty_Changed(PlotPropertiesPtr plotProps)
{
    MV_QGraphicsScene *scene = centralWindowController->currentScene;
    if (!scene || !plotProps)
        return;
    const QList<QGraphicsItem *> items = scene->selectionList;
    for (QGraphicsItem *item : items) {
        // An object's private record is freed with the last pointer to it.
        if (MV_PlotObject *object = plotObjectOf(item))
            object->plotProperties = plotProps;
    }
    if (!items.isEmpty())
        scene->markChanged();
}

// Runs in two passes: the first tries the edit on copies to see whether anything would change, the
// second applies it. The function write is thus called more than once for an object and must do
// nothing but set values in the record it gets. Example: two objects share the preset "Wood" with
// speed 100 and the user enters 120; each gets its own "Custom" record with 120, and "Wood" stays
// at 100.
void SettingsPanelController::editSelectedRecords(const std::function<void(PlotProperties &)> &write)
{
    MV_QGraphicsScene *scene = centralWindowController->currentScene;
    if (!scene)
        return;
    const QList<QGraphicsItem *> items = scene->selectionList;
    // An edit that changes no object's value (a field left as it was, a text refused and shown
    // again, which the combo may then report as its entry picked) makes no copy and leaves the
    // presets list as it is.
    const bool changes = std::any_of(items.cbegin(), items.cend(), [&write](QGraphicsItem *item) {
        const MV_PlotObject *object = plotObjectOf(item);
        if (!object)
            return false;
        // An object without a record counts as having the default values, here and in the second
        // pass.
        const PlotProperties &record = object->plotProperties ? *object->plotProperties : *defaultPlotProperties;
        PlotProperties edited = record;
        write(edited);
        return edited != record;
    });
    if (!changes)
        return;
    for (QGraphicsItem *item : items) {
        MV_PlotObject *object = plotObjectOf(item);
        if (!object)
            continue;
        // A record that is already private is edited in place; without this test each edit would
        // replace it by a new copy.
        if (!hasPrivateRecord(object, object->plotProperties.data())) {
            // A shared record (a preset, the default) is never changed by an edit.
            PlotPropertiesPtr copy = PlotPropertiesPtr::create(
                object->plotProperties ? *object->plotProperties : *defaultPlotProperties);
            copy->name = QStringLiteral("Custom");
            copy->privateOwner = object;
            object->plotProperties = copy;
        }
        // From here on the record belongs to this object alone, so writing cannot reach a preset
        // or another object.
        write(*object->plotProperties);
    }
    if (!items.isEmpty())
        scene->markChanged();
    // Changes the text through code, so no preset is applied; updateSaveOptions hears of it and
    // turns off the save and delete buttons.
    propertiesFileGroupBox->propertiesFileCombo->setCurrentText(QStringLiteral("Custom"));
}

// Starts from the table's range and narrows it only for the two outline power fields. With a table
// range of 0 to 100 and two selected objects whose minimum powers are 20 and 35, the maximum power
// field accepts 35 to 100. If their maximum powers are 80 and 60, the minimum power field accepts
// 0 to 60.
laserranges::Range SettingsPanelController::fieldRange(laserranges::Field field) const
{
    using laserranges::Field;
    laserranges::Range range = laserranges::rangeOf(field);
    MV_QGraphicsScene *scene = centralWindowController->currentScene;
    if (!scene || (field != Field::MaxLaserPower && field != Field::MinLaserPower))
        return range;
    // The minimum power of no selected object may end above its maximum.
    for (QGraphicsItem *item : qAsConst(scene->selectionList)) {
        const MV_PlotObject *object = plotObjectOf(item);
        if (!object || !object->plotProperties)
            continue;
        const OutlineProperties &outline = object->plotProperties->outline;
        // Taking qMin with the upper end keeps the range from turning over: a stored minimum of
        // 120 against a table maximum of 100 gives 100 to 100, not 120 to 100.
        if (field == Field::MaxLaserPower && outline.MinLaserPower > range.min)
            range.min = qMin(outline.MinLaserPower, range.max);
        // The mirror case: the strictest object sets the upper end, and qMax keeps it from falling
        // below the lower one.
        if (field == Field::MinLaserPower && outline.MaxLaserPower < range.max)
            range.max = qMax(outline.MaxLaserPower, range.min);
    }
    return range;
}

// The common path of the numeric slots: each names its field and the member to set, while parsing,
// the range check and the copying of records happen in one place.
void SettingsPanelController::writeField(laserranges::Field field, const QString &text,
                                         const std::function<void(PlotProperties &, double)> &write)
{
    // Only a value the field may take is written: the fields pass only such values on, and a
    // call with any other text changes nothing.
    double value = 0;
    // The range is worked out anew for the selection of this moment, so a value that was fine for
    // an earlier selection can be refused here. The check of the number comes first because value
    // is only meaningful once readNumber has succeeded.
    if (!laserranges::readNumber(text, value) || !fieldRange(field).holds(value)) {
        qWarning() << "SettingsPanelController: not written, out of range:" << laserranges::nameOf(field) << text;
        return;
    }
    // Capturing write by reference is sound since editSelectedRecords calls the lambda before it
    // returns and does not keep it.
    editSelectedRecords([&write, value](PlotProperties &p) { write(p, value); });
}

using laserranges::Field;

void SettingsPanelController::on_Infill_EngravingSpeed_Changed(const QString &propStr)
{
    writeField(Field::EngravingSpeed, propStr, [](PlotProperties &p, double v) { p.infill.EngravingSpeed = v; });
}

void SettingsPanelController::on_Infill_TravelSpeed_Changed(const QString &propStr)
{
    writeField(Field::InfillTravelSpeed, propStr, [](PlotProperties &p, double v) { p.infill.TravelSpeed = v; });
}

void SettingsPanelController::on_Infill_MaxLaserPower_Changed(const QString &propStr)
{
    writeField(Field::InfillLaserPower, propStr, [](PlotProperties &p, double v) { p.infill.MaxLaserPower = v; });
}

// The conversion to qint32 drops a fraction toward zero, so 500.9 would be stored as 500. The
// range check in writeField runs before the conversion; the other slots that use qint32 work the
// same way.
void SettingsPanelController::on_Infill_Frequency_Changed(const QString &propStr)
{
    writeField(Field::InfillFrequency, propStr, [](PlotProperties &p, double v) { p.infill.Frequency = qint32(v); });
}

void SettingsPanelController::on_Infill_PulsePerPixel_Changed(const QString &propStr)
{
    writeField(Field::PulsePerPixel, propStr, [](PlotProperties &p, double v) { p.infill.PulsePerPixel = qint32(v); });
}

void SettingsPanelController::on_Infill_DPI_Changed(const QString &propStr)
{
    writeField(Field::ScanLinesPerInch, propStr, [](PlotProperties &p, double v) { p.infill.DPI = qint32(v); });
}

// The index comes from a list, not from typed text, so it skips writeField and needs its own
// bounds check.
void SettingsPanelController::on_Infill_DrawPatternIndex_Changed(int index)
{
    // Only the six patterns exist; "no pattern" (-1) is the look of a mixed selection.
    if (index < 0 || index >= infillPropertiesGroupBox->patternCombo->count())
        return;
    editSelectedRecords([index](PlotProperties &p) { p.infill.DrawPatternIndex = index; });
}

void SettingsPanelController::on_Infill_RevOffset_Changed(const QString &propStr)
{
    writeField(Field::ReverseOffset, propStr, [](PlotProperties &p, double v) { p.infill.RevOffset = v; });
}

// Passes on the Qt::CheckState number as it comes: 0 for unchecked, 1 for partially checked and 2
// for checked.
void SettingsPanelController::on_Infill_EndToEnd_Changed(int state)
{
    editSelectedRecords([state](PlotProperties &p) { p.infill.EndToEnd = state; });
}

void SettingsPanelController::on_Infill_BandSelection_Changed(int state)
{
    editSelectedRecords([state](PlotProperties &p) { p.infill.BandSelection = state; });
}

void SettingsPanelController::on_Outline_CuttingSpeed_Changed(const QString &propStr)
{
    writeField(Field::CuttingSpeed, propStr, [](PlotProperties &p, double v) { p.outline.CuttingSpeed = v; });
}

void SettingsPanelController::on_Outline_TravelSpeed_Changed(const QString &propStr)
{
    writeField(Field::OutlineTravelSpeed, propStr, [](PlotProperties &p, double v) { p.outline.TravelSpeed = v; });
}

// The lower end of the accepted range is the highest minimum power in the selection, so this edit
// cannot put an object's maximum below its minimum.
void SettingsPanelController::on_Outline_MaxLaserPower_Changed(const QString &propStr)
{
    writeField(Field::MaxLaserPower, propStr, [](PlotProperties &p, double v) { p.outline.MaxLaserPower = v; });
}

// Bounded from above by the lowest maximum power in the selection, for the same reason.
void SettingsPanelController::on_Outline_MinLaserPower_Changed(const QString &propStr)
{
    writeField(Field::MinLaserPower, propStr, [](PlotProperties &p, double v) { p.outline.MinLaserPower = v; });
}

void SettingsPanelController::on_Outline_Frequency_Changed(const QString &propStr)
{
    writeField(Field::OutlineFrequency, propStr, [](PlotProperties &p, double v) { p.outline.Frequency = qint32(v); });
}

void SettingsPanelController::on_Outline_NoOfPass_Changed(const QString &propStr)
{
    writeField(Field::Passes, propStr, [](PlotProperties &p, double v) { p.outline.NoOfPass = qint32(v); });
}

void SettingsPanelController::on_Outline_ZDistance_Changed(const QString &propStr)
{
    writeField(Field::ZDistance, propStr, [](PlotProperties &p, double v) { p.outline.ZDistance = v; });
}

// Returns the connection's handle so that the caller can keep it in a list and drop exactly this
// connection later.
QMetaObject::Connection SettingsPanelController::connectText(QComboBox *combo,
                                                             void (SettingsPanelController::*slot)(const QString &))
{
    // A field's value counts once the field is left or an entry picked, within its range.
    return connect(RangeField::of(combo), &RangeField::accepted, this, slot);
}

// Pairs each numeric combo with its entry in the table of ranges. The pattern combo and the check
// boxes are left out, as they take no number. A new numeric field needs a row here as well as its
// slot in one of the two connect methods.
void SettingsPanelController::attachRangeFields()
{
    const QList<QPair<MV_QComboBox *, Field>> fields{
        {infillPropertiesGroupBox->engravingSpeedCombo, Field::EngravingSpeed},
        {infillPropertiesGroupBox->travelSpeedCombo, Field::InfillTravelSpeed},
        {infillPropertiesGroupBox->maxLaserPowerCombo, Field::InfillLaserPower},
        {infillPropertiesGroupBox->frequencyCombo, Field::InfillFrequency},
        {infillPropertiesGroupBox->pulsePerPixelCombo, Field::PulsePerPixel},
        {infillPropertiesGroupBox->dpiCombo, Field::ScanLinesPerInch},
        {infillPropertiesGroupBox->revOffsetCombo, Field::ReverseOffset},
        {outlinePropertiesGroupBox->cuttingSpeedCombo, Field::CuttingSpeed},
        {outlinePropertiesGroupBox->travelSpeedCombo, Field::OutlineTravelSpeed},
        {outlinePropertiesGroupBox->maxLaserPowerCombo, Field::MaxLaserPower},
        {outlinePropertiesGroupBox->minLaserPowerCombo, Field::MinLaserPower},
        {outlinePropertiesGroupBox->frequencyCombo, Field::OutlineFrequency},
        {outlinePropertiesGroupBox->noOfPassCombo, Field::Passes},
        {outlinePropertiesGroupBox->zDistanceCombo, Field::ZDistance},
    };
    for (const auto &entry : fields) {
        const Field field = entry.second;
        // The range is passed as a function, not as a value, because it depends on the selection
        // and can differ each time it is asked for. Only the reverse offset gets a text format of
        // its own; the others pass an empty one.
        RangeField::attach(entry.first, EditField::Document, [this, field] { return fieldRange(field); },
                           field == Field::ReverseOffset ? RangeField::Format(&revOffsetText) : RangeField::Format());
    }
}

// Disconnects by handle, so other connections of the same widgets, such as the mode combo's from
// the constructor, stay in place. Clearing the list makes a second call do nothing.
void SettingsPanelController::dropConnections(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &c : qAsConst(connections))
        disconnect(c);
    connections.clear();
}

// Call it only after disconnectInfillSlots or for the first time. The assignment replaces the
// stored handles without disconnecting them, so a second call in a row would leave the old
// connections alive and run each slot twice for one edit.
void SettingsPanelController::connectInfillSlots()
{
    InfillPropertiesGroupBox *g = infillPropertiesGroupBox;
    using C = SettingsPanelController;
    infillConnections = {
        connectText(g->engravingSpeedCombo, &C::on_Infill_EngravingSpeed_Changed),
        connectText(g->travelSpeedCombo, &C::on_Infill_TravelSpeed_Changed),
        connectText(g->maxLaserPowerCombo, &C::on_Infill_MaxLaserPower_Changed),
        connectText(g->frequencyCombo, &C::on_Infill_Frequency_Changed),
        connectText(g->pulsePerPixelCombo, &C::on_Infill_PulsePerPixel_Changed),
        connectText(g->dpiCombo, &C::on_Infill_DPI_Changed),
        connect(g->patternCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &C::on_Infill_DrawPatternIndex_Changed),
        connectText(g->revOffsetCombo, &C::on_Infill_RevOffset_Changed),
        connect(g->endToEndCheckBox, &QCheckBox::stateChanged, this, &C::on_Infill_EndToEnd_Changed),
        connect(g->bandSelectionCheckBox, &QCheckBox::stateChanged, this, &C::on_Infill_BandSelection_Changed),
    };
}

void SettingsPanelController::disconnectInfillSlots()
{
    dropConnections(infillConnections);
}

// The same rule holds here: the outline slots must be disconnected before they are connected
// again. The run polygon mode combo is not in this list, since its mode belongs to the controller
// and not to an object's record.
void SettingsPanelController::connectOutlineSlots()
{
    OutlinePropertiesGroupBox *g = outlinePropertiesGroupBox;
    using C = SettingsPanelController;
    outlineConnections = {
        connectText(g->cuttingSpeedCombo, &C::on_Outline_CuttingSpeed_Changed),
        connectText(g->travelSpeedCombo, &C::on_Outline_TravelSpeed_Changed),
        connectText(g->maxLaserPowerCombo, &C::on_Outline_MaxLaserPower_Changed),
        connectText(g->minLaserPowerCombo, &C::on_Outline_MinLaserPower_Changed),
        connectText(g->frequencyCombo, &C::on_Outline_Frequency_Changed),
        connectText(g->noOfPassCombo, &C::on_Outline_NoOfPass_Changed),
        connectText(g->zDistanceCombo, &C::on_Outline_ZDistance_Changed),
    };
}

void SettingsPanelController::disconnectOutlineSlots()
{
    dropConnections(outlineConnections);
}
