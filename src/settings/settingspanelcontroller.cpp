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

#include <algorithm>

using namespace settingsfields;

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
    propertiesFileGBController =
        new PropertiesFileGBController(this, mainWindow, centralWindow, propertiesFileGroupBox);
    connectInfillSlots();
    connectOutlineSlots();
    QComboBox *mode = outlinePropertiesGroupBox->runPolygonModeCombo;
    setRunPolygonMode(mode->currentIndex() == 0);
    connect(mode, &QComboBox::currentTextChanged, this, &SettingsPanelController::runPolygonModeChanged);
    connect(propertiesFileGroupBox, &PropertiesFileGroupBox::plotPropertyChanged, this,
            &SettingsPanelController::on_PlotProperty_Changed);
}

bool SettingsPanelController::hasPrivateRecord(const QObject *object, const PlotProperties *record)
{
    return record && record->name == QLatin1String("Custom") && record->privateOwner == object;
}

void SettingsPanelController::setRunPolygonMode(bool distance)
{
    centralWindowController->runPolygonModeDistance = distance;
    SortPolygonsMenu *menu = mainWindow->mainMenu->sortPolygonsMenu;
    menu->sortByDistanceAction->setChecked(distance);
    menu->sortByChainsAction->setChecked(!distance);
}

void SettingsPanelController::runPolygonModeChanged(const QString &propStr)
{
    if (propStr == QLatin1String("Distance"))
        setRunPolygonMode(true);
    else if (propStr == QLatin1String("Chain"))
        setRunPolygonMode(false);
}

void SettingsPanelController::updateInfillProps(InfillProperties props)
{
    disconnectInfillSlots();
    infillPropertiesGroupBox->setInfillProperties(props);
    connectInfillSlots();
}

void SettingsPanelController::updateOutlineProps(OutlineProperties props)
{
    disconnectOutlineSlots();
    outlinePropertiesGroupBox->setOutlineProperties(props);
    connectOutlineSlots();
}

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

MV_PlotObject *plotObjectOf(QGraphicsItem *item)
{
    return item ? qobject_cast<MV_PlotObject *>(item->toGraphicsObject()) : nullptr;
}

} // namespace

void SettingsPanelController::markDocumentsUsing(const PlotProperties *record)
{
    for (const Document *document : qAsConst(centralWindowController->documents)) {
        MV_QGraphicsScene *scene = document->scene;
        if (!scene)
            continue;
        // Unsorted: a copy of the scene's own list.
        const QList<QGraphicsItem *> items = scene->items(Qt::SortOrder(-1));
        const bool uses = std::any_of(items.cbegin(), items.cend(), [record](QGraphicsItem *item) {
            const MV_PlotObject *object = plotObjectOf(item);
            return object && object->plotProperties.data() == record;
        });
        if (uses)
            scene->markChanged();
    }
}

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

void SettingsPanelController::editSelectedRecords(const std::function<void(PlotProperties &)> &write)
{
    MV_QGraphicsScene *scene = centralWindowController->currentScene;
    if (!scene)
        return;
    const QList<QGraphicsItem *> items = scene->selectionList;
    for (QGraphicsItem *item : items) {
        MV_PlotObject *object = plotObjectOf(item);
        if (!object)
            continue;
        if (!hasPrivateRecord(object, object->plotProperties.data())) {
            // A shared record (a preset, the default) is never changed by an edit.
            PlotPropertiesPtr copy = PlotPropertiesPtr::create(
                object->plotProperties ? *object->plotProperties : *defaultPlotProperties);
            copy->name = QStringLiteral("Custom");
            copy->privateOwner = object;
            object->plotProperties = copy;
        }
        write(*object->plotProperties);
    }
    if (!items.isEmpty())
        scene->markChanged();
    propertiesFileGroupBox->propertiesFileCombo->setCurrentText(QStringLiteral("Custom"));
}

void SettingsPanelController::on_Infill_EngravingSpeed_Changed(const QString &propStr)
{
    const double value = doubleOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.infill.EngravingSpeed = value; });
}

void SettingsPanelController::on_Infill_TravelSpeed_Changed(const QString &propStr)
{
    const double value = doubleOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.infill.TravelSpeed = value; });
}

void SettingsPanelController::on_Infill_MaxLaserPower_Changed(const QString &propStr)
{
    const double value = doubleOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.infill.MaxLaserPower = value; });
}

void SettingsPanelController::on_Infill_Frequency_Changed(const QString &propStr)
{
    const qint32 value = integerOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.infill.Frequency = value; });
}

void SettingsPanelController::on_Infill_PulsePerPixel_Changed(const QString &propStr)
{
    const qint32 value = integerOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.infill.PulsePerPixel = value; });
}

void SettingsPanelController::on_Infill_DPI_Changed(const QString &propStr)
{
    const qint32 value = integerOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.infill.DPI = value; });
}

void SettingsPanelController::on_Infill_DrawPatternIndex_Changed(int index)
{
    // Only the six patterns exist; "no pattern" (-1) is the look of a mixed selection.
    if (index < 0 || index >= infillPropertiesGroupBox->patternCombo->count())
        return;
    editSelectedRecords([index](PlotProperties &p) { p.infill.DrawPatternIndex = index; });
}

void SettingsPanelController::on_Infill_RevOffset_Changed(const QString &propStr)
{
    const double value = doubleOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.infill.RevOffset = value; });
}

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
    const double value = doubleOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.outline.CuttingSpeed = value; });
}

void SettingsPanelController::on_Outline_TravelSpeed_Changed(const QString &propStr)
{
    const double value = doubleOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.outline.TravelSpeed = value; });
}

void SettingsPanelController::on_Outline_MaxLaserPower_Changed(const QString &propStr)
{
    const double value = doubleOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.outline.MaxLaserPower = value; });
}

void SettingsPanelController::on_Outline_MinLaserPower_Changed(const QString &propStr)
{
    const double value = doubleOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.outline.MinLaserPower = value; });
}

void SettingsPanelController::on_Outline_Frequency_Changed(const QString &propStr)
{
    const qint32 value = integerOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.outline.Frequency = value; });
}

void SettingsPanelController::on_Outline_NoOfPass_Changed(const QString &propStr)
{
    const qint32 value = integerOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.outline.NoOfPass = value; });
}

void SettingsPanelController::on_Outline_ZDistance_Changed(const QString &propStr)
{
    const double value = doubleOf(propStr);
    editSelectedRecords([value](PlotProperties &p) { p.outline.ZDistance = value; });
}

QMetaObject::Connection SettingsPanelController::connectText(QComboBox *combo,
                                                             void (SettingsPanelController::*slot)(const QString &))
{
    return connect(combo, &QComboBox::currentTextChanged, this, slot);
}

void SettingsPanelController::dropConnections(QList<QMetaObject::Connection> &connections)
{
    for (const QMetaObject::Connection &c : qAsConst(connections))
        disconnect(c);
    connections.clear();
}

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
