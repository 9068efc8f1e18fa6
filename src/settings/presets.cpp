/*
 * Keeps the combo entries, the records in presetList and the ".vtp" files of the preset folder in
 * step. The box reads the folder once, while it is constructed; after that the controller alone
 * changes the list, on a click or a choice in the combo. Records are shared pointers: a selected
 * object is given the preset's record itself, so saving over a preset changes the objects that
 * hold it. The combo's current text is the key that links an entry, its record and its file. Names
 * therefore pass isValidPresetName before a path is built from them.
 */
#include "settings/presets.h"

#include "app/mainwindow.h"
#include "app/prompt.h"
#include "controller/jobprompts.h"
#include "platform/workingdir.h"
#include "settings/settingspanelcontroller.h"
#include "settings/settingsscrollarea.h"
#include "widgets/editfield.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QTimer>

namespace presets {

QString folderPath()
{
    return platform::settingsFilePath(QStringLiteral("savedPlotProperties"));
}

// The comparison with "Custom" is case-sensitive, so "custom" can be a preset. Refusing a leading
// "." covers "." and "..", and also names that Unix treats as hidden: loadPresets lists without
// QDir::Hidden, so such a preset could be saved but would not be found again.
bool isValidPresetName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String("Custom") || name.startsWith(QLatin1Char('.')))
        return false;
    // Both separators are refused on each platform, so a name cannot mean a subfolder on one
    // system and a plain file on another. Other_Control covers characters such as tab and line
    // feed.
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

// For the folder "p" and the name "Wood" the result is "p/Wood.vtp". Callers must test for the
// empty string before they open, write or remove anything.
QString presetFilePath(const QString &folder, const QString &name)
{
    if (!isValidPresetName(name))
        return QString();
    const QDir dir(folder);
    const QString path = dir.filePath(name + QStringLiteral(".vtp"));
    // Compares only the directory parts, as absolute text: neither call resolves symbolic links,
    // so a preset folder that is itself a link still matches.
    if (QFileInfo(path).absolutePath() != dir.absolutePath())
        return QString();
    return path;
}

} // namespace presets

// The order matters: loadPresets adds entries to the combo that buildUi creates.
PropertiesFileGroupBox::PropertiesFileGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
    buildUi();
    loadPresets();
}

void PropertiesFileGroupBox::buildUi()
{
    propertiesLabel = new MV_QLabel(this);
    propertiesLabel->setText("Properties");
    propertiesLabel->setFixedWidth(80);
    propertiesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Created with no entries; loadPresets fills it, so that the entries and presetList grow
    // together.
    propertiesFileCombo = new MV_QComboBox("Saved Properties", "propertiesFileCombo", QStringList(), this, 100, 500,
                                           0, 0, true, true, nullptr);
    savePlotPropertiesBtn = new MV_QPushButton("Save Setting", "savePlotPropertiesBtn",
                                               ":graphicsWidgets_dark/propertiesSaveIcon.png", QSize(20, 20),
                                               QSize(18, 18), this, true, true, QString());
    deletePlotPropertiesBtn = new MV_QPushButton("Delete Setting", "deletePlotPropertiesBtn",
                                                 ":graphicsWidgets_dark/propertiesDeleteIcon.png", QSize(20, 20),
                                                 QSize(18, 18), this, true, false, QString());
    // A layout constructed with a widget installs itself there, so no setLayout call is needed.
    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(propertiesLabel);
    layout->addWidget(propertiesFileCombo);
    layout->addWidget(savePlotPropertiesBtn);
    layout->addWidget(deletePlotPropertiesBtn);
    setStyleSheet("background:#6D6D6D;height:20px;border-radius:5px;");
}

// An entry and its record are added as a pair, and a file that is skipped adds neither, which
// keeps presetList in the combo's order. Damaged or badly named files are only logged; the loading
// goes on with the next one.
void PropertiesFileGroupBox::loadPresets()
{
    const QString folder = presets::folderPath();
    // Makes the folder on a first start, so that a later save has somewhere to write. An existing
    // folder is left as it is.
    QDir().mkpath(folder);
    QStringList files =
        QDir(folder).entryList({QStringLiteral("*.vtp")}, QDir::Files, QDir::Name | QDir::IgnoreCase);

    // Added before any file is looked at, so "Default" takes index 0 whether or not it has a file;
    // its record is appended below as the first one to match.
    propertiesFileCombo->addItem(QStringLiteral("Default"));
    const QString defaultFile = QStringLiteral("Default.vtp");
    QList<QPair<QString, laserranges::RangeReport>> broughtIntoRange;
    // Collects only the reports that hold a change, so presets that were within range cause no
    // message.
    auto noteBrought = [&broughtIntoRange](const laserranges::RangeReport &report, const QString &name) {
        if (!report.isEmpty())
            broughtIntoRange.append({name, report});
    };
    if (files.contains(defaultFile)) {
        // A damaged file leaves the built-in default in place.
        laserranges::RangeReport report;
        loadDefaultPlotProperties(QDir(folder).filePath(defaultFile), &report);
        noteBrought(report, QStringLiteral("Default"));
        // Without this the loop below would list "Default" a second time.
        files.removeAll(defaultFile);
    } else {
        // Sent while the panel is built, before the presets controller listens: nothing is saved.
        emit savePlotPropertiesSignal();
    }
    // Appends the shared default record, not a copy. Saving "Default" later writes into this same
    // record, and so new objects get the saved values.
    presetList.append(defaultPlotProperties);

    for (const QString &file : qAsConst(files)) {
        // Cuts at the last dot only, so "Ply 3.5mm.vtp" becomes "Ply 3.5mm". readPresetFile
        // derives the record's name in the same way, and the two must agree for presetNamed to
        // find the entry.
        const QString name = file.left(file.lastIndexOf(QLatin1Char('.')));
        // Catches files put into the folder by other means, such as "Custom.vtp", whose name would
        // be taken for that of an edited private record.
        if (!presets::isValidPresetName(name)) {
            qWarning() << "PropertiesFileGroupBox::loadPresets: preset name not allowed" << file;
            continue;
        }
        // A fresh report for each file keeps the changes of one preset out of the message about
        // another.
        laserranges::RangeReport report;
        PlotPropertiesPtr record = readPresetFile(QDir(folder).filePath(file), &report);
        if (!record) {
            qWarning() << "PropertiesFileGroupBox::loadPresets: unreadable preset" << file;
            continue;
        }
        noteBrought(report, name);
        propertiesFileCombo->addItem(name);
        presetList.append(record);
    }
    tellBroughtIntoRange(broughtIntoRange);
}

// The reports are captured by value because the caller's list is gone when the timer fires.
// Passing this as the context drops the call if the box is destroyed first, and window() is asked
// only then, when the box has its final place in the window.
void PropertiesFileGroupBox::tellBroughtIntoRange(const QList<QPair<QString, laserranges::RangeReport>> &reports)
{
    if (reports.isEmpty())
        return;
    // The presets are read while the window is being built: the user hears of it once it runs,
    // one message per preset file.
    QTimer::singleShot(0, this, [this, reports] {
        for (const auto &preset : reports)
            jobprompts::reportBroughtIntoRange(window(), preset.second,
                                               QStringLiteral("the preset \"%1\"").arg(preset.first),
                                               QStringLiteral("The preset file keeps its values until the preset "
                                                              "is saved."));
    });
}

// Works on the record in memory only: the values are corrected and the name replaced, while the
// file stays as it was until the preset is saved.
PlotPropertiesPtr PropertiesFileGroupBox::readPresetFile(const QString &path, laserranges::RangeReport *report)
{
    PlotPropertiesPtr record = readPlotPropertiesFile(path);
    if (record) {
        const QList<laserranges::Change> changes = laserranges::bringIntoRange(*record);
        if (report)
            report->add(QString(), changes);
        // The combo lists a preset under its file's name, and choosing or deleting the entry
        // looks the record up by that name (a stored "Custom" would also pass for a private record).
        const QString fileName = QFileInfo(path).fileName();
        record->name = fileName.left(fileName.lastIndexOf(QLatin1Char('.')));
    }
    return record;
}

// Returns the listed record itself, so a write through the result reaches the objects that share
// it.
PlotPropertiesPtr PropertiesFileGroupBox::presetNamed(const QString &name) const
{
    for (const PlotPropertiesPtr &record : presetList) {
        if (record->name == name)
            return record;
    }
    return PlotPropertiesPtr();
}

PropertiesFileGBController::PropertiesFileGBController(SettingsPanelController *parent, MainWindow *mainWindow,
                                                       CentralWindow *centralWindow, PropertiesFileGroupBox *box)
    : QObject(parent)
    , mainWindow(mainWindow)
    , centralWindow(centralWindow)
    , propertiesFileGroupBox(box)
    , settingsPanelController(parent)
{
    // The activated signal comes from a user's choice, not from setCurrentText or setCurrentIndex.
    // The panel can therefore show "Custom" after an edit without a preset being applied to the
    // selection.
    QComboBox *combo = box->propertiesFileCombo;
    connect(combo, QOverload<int>::of(&QComboBox::activated), this,
            &PropertiesFileGBController::updatePlotPropertiesFromFile);
    // Unlike activated, this signal also follows changes made by code, so the buttons stay right
    // whichever way the text changed.
    connect(combo, &QComboBox::currentTextChanged, this, &PropertiesFileGBController::updateSaveOptions);
    connect(box->savePlotPropertiesBtn, &QPushButton::clicked, this, &PropertiesFileGBController::onSavePlotProperties);
    connect(box->deletePlotPropertiesBtn, &QPushButton::clicked, this,
            &PropertiesFileGBController::onDeletePlotProperties);
    connect(box, &PropertiesFileGroupBox::savePlotPropertiesSignal, this,
            &PropertiesFileGBController::onSavePlotProperties);
}

// Looks the record up by the text, not by the index. A text without a record applies nothing, but
// the delete button is still brought up to date.
void PropertiesFileGBController::updatePlotPropertiesFromFile(int index)
{
    Q_UNUSED(index);
    const QString name = propertiesFileGroupBox->propertiesFileCombo->currentText();
    if (PlotPropertiesPtr record = propertiesFileGroupBox->presetNamed(name)) {
        // A preset faster than the machine configuration allows now is given within it.
        QList<laserranges::Change> brought;
        // Getting the same pointer back means that no speed had to be lowered, and the objects
        // then share the preset's own record. Otherwise they share the lowered one and the preset
        // is untouched.
        const PlotPropertiesPtr given = withinSpeedLimits(record, &brought);
        if (given != record) {
            laserranges::RangeReport report;
            report.add(QString(), brought);
            jobprompts::reportBroughtIntoRange(
                mainWindow, report, QStringLiteral("the preset \"%1\"").arg(name),
                QStringLiteral("The machine configuration allows no more now: the objects the preset is given to "
                               "get these values, and the preset keeps its own."));
        }
        settingsPanelController->updatePlotPropertiesToScene(given);
    }
    propertiesFileGroupBox->deletePlotPropertiesBtn->setEnabled(
        propertiesFileGroupBox->propertiesFileCombo->currentText() != QLatin1String("Default"));
}

// An empty text or "Custom" turns both buttons off, "Default" allows saving but not deleting, and
// another name allows both, even one not listed yet: that is how a new preset is saved.
void PropertiesFileGBController::updateSaveOptions(const QString &propName)
{
    const bool none = propName.isEmpty() || propName == QLatin1String("Custom");
    propertiesFileGroupBox->savePlotPropertiesBtn->setEnabled(!none);
    propertiesFileGroupBox->deletePlotPropertiesBtn->setEnabled(!none && propName != QLatin1String("Default"));
}

// Save and delete both come through here before they change anything, so a refused name leaves
// records, combo and files as they were.
QString PropertiesFileGBController::checkedPresetFilePath(const QString &name)
{
    const QString path = presets::presetFilePath(presets::folderPath(), name);
    if (path.isEmpty())
        Prompt::warning(mainWindow, "Error",
                        QStringLiteral("\"%1\" cannot name a preset: a preset name must not be empty, \"Custom\", "
                                       "start with \".\" or contain \"/\", \"\\\" or control characters.")
                            .arg(name));
    return path;
}

// Memory comes first and the file last: if writing fails, the preset keeps its new values for this
// session and the user is told.
void PropertiesFileGBController::onSavePlotProperties()
{
    // A value still being typed counts as the field shows it once left.
    EditField::settleAll();
    MV_QComboBox *combo = propertiesFileGroupBox->propertiesFileCombo;
    const QString name = combo->currentText();
    const QString path = checkedPresetFilePath(name);
    if (path.isEmpty())
        return;
    PropertiesGroupBox *panel = settingsPanelController->propertiesGroupBox;
    PlotPropertiesPtr listed = propertiesFileGroupBox->presetNamed(name);
    // A mixed (empty) field keeps the preset's value, or the default's for a new preset.
    PlotPropertiesPtr record = panel->currentPlotProperties(listed ? *listed : *defaultPlotProperties);
    // The fields hold values within range; the configuration may have lowered a speed since.
    laserranges::bringIntoRange(*record);
    // Only the two value groups are copied, so the listed record keeps its name and its identity,
    // and the pointers that objects hold stay valid.
    if (listed) {
        // Every object that shares the preset, and new objects for "Default", take the values.
        listed->infill = record->infill;
        listed->outline = record->outline;
        record = listed;
    } else {
        // The text may already be an entry, since an editable combo can insert it by itself when
        // Return is pressed; findText avoids a second one.
        propertiesFileGroupBox->presetList.append(record);
        if (combo->findText(name) < 0)
            combo->addItem(name);
    }
    // SettingsPanelController listens to this and gives the record to the selected objects of the
    // current scene.
    emit propertiesFileGroupBox->plotPropertyChanged(record);
    // An overwritten preset may be used in other open documents too. A new one is held only by the
    // selection, whose scene the signal above has already marked.
    if (listed)
        settingsPanelController->markDocumentsUsing(listed.data());
    if (!writePlotPropertiesFile(path, *record))
        Prompt::warning(mainWindow, "Error", QStringLiteral("Could not save preset %1").arg(name));
}

// The checks for "Default", for a listed record and for a usable path come before the first
// change, so an early return leaves the preset complete.
void PropertiesFileGBController::onDeletePlotProperties()
{
    MV_QComboBox *combo = propertiesFileGroupBox->propertiesFileCombo;
    const QString name = combo->currentText();
    propertiesFileGroupBox->deletePlotPropertiesBtn->setEnabled(name != QLatin1String("Default"));
    if (name == QLatin1String("Default"))
        return;
    PlotPropertiesPtr record = propertiesFileGroupBox->presetNamed(name);
    if (!record)
        return;
    const QString path = checkedPresetFilePath(name);
    if (path.isEmpty())
        return;
    // Objects that use the preset keep their values under an empty name.
    record->name.clear();
    // The objects keep this record, and its name has just changed, so their documents count as
    // changed.
    settingsPanelController->markDocumentsUsing(record.data());
    // Compares pointers, so exactly this record goes. The local pointer keeps it alive until the
    // end of the method even if no object uses it.
    propertiesFileGroupBox->presetList.removeOne(record);
    // A missing file is no error: a preset whose writing failed exists in memory only.
    if (QFile::exists(path) && !QFile::remove(path))
        Prompt::warning(mainWindow, "Error", QStringLiteral("Could not delete the file of preset %1").arg(name));
    const int entry = combo->findText(name);
    if (entry >= 0)
        combo->removeItem(entry);
    // The panel still shows the deleted preset's values, which no entry holds any more: the combo
    // names no preset (as for the objects left on the deleted record), and both buttons rest.
    combo->setCurrentIndex(-1);
    // The empty text makes updateSaveOptions turn off both buttons.
    combo->setEditText(QString());
}
