// Presets: the folder read at start, saving and deleting, and the files they write.
#include "goldenrecords.h"
#include "promptrecorder.h"
#include "settingsfixture.h"
#include "testregistry.h"
#include "widgets/mv_qaction.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>

namespace {

// The record is serialized in memory first so that the file can be cut at an exact byte: a
// negative keepBytes writes all of it, 0 leaves an empty file, 60 keeps the first 60 bytes. The
// file closes when the helper returns, so its bytes are on disk before a restart reads them.
// QVERIFY returns from this helper alone; the calling test goes on.
void writePreset(const QString &fileName, const PlotProperties &record, int keepBytes = -1)
{
    QDir().mkpath(presets::folderPath());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << record;
    QFile file(QDir(presets::folderPath()).filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(keepBytes < 0 ? bytes : bytes.left(keepBytes));
}

// The stored name is separate from the file name, so a test can make the two disagree; the DPI
// then tells which file a listed record came from.
PlotProperties presetWith(const QString &storedName, int dpi)
{
    PlotProperties p;
    p.name = storedName;
    p.infill.DPI = dpi;
    return p;
}

QStringList entries(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

// Each test runs on its own fixture. Files are put in the preset folder directly or through the
// panel, and app->restart() makes the program read that folder again. Comparing two
// PlotPropertiesPtr asks whether objects share one record, while comparing the dereferenced
// records asks whether their values agree; the tests depend on that difference.
class TestPresets : public QObject
{
    Q_OBJECT
    std::unique_ptr<SettingsFixture> app;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.warning=false")); }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }
    void init() { app.reset(new SettingsFixture); }
    // Destroyed here rather than by the next init(), where reset(new ...) would build the new
    // fixture while the old one still existed.
    void cleanup() { app.reset(); }

    void folderIsListedAtStart()
    {
        // "Default" is listed although no file stands behind it.
        QCOMPARE(entries(app->presetCombo()), QStringList{"Default"});
        QVERIFY(QDir(presets::folderPath()).exists());
        QVERIFY(QDir(presets::folderPath()).entryList(QDir::Files).isEmpty());

        writePreset("b.vtp", presetWith("b", 170));
        writePreset("A.vtp", presetWith("A", 180));
        writePreset("a.b.vtp", presetWith("a.b", 200));
        // The stored name differs from the file name: the values are taken (DPI 508 below), but
        // the record is still called "Default".
        writePreset("Default.vtp", presetWith("Stored", 508));
        // Cut to 60 bytes, the record cannot be read whole, so "short" is missing from the list
        // expected below.
        writePreset("short.vtp", presetWith("short", 1), 60);
        writePreset("d.vtp", presetWith("Custom", 254));     // stored under the private name
        writePreset("Custom.vtp", presetWith("Custom", 160));
        app->restart();

        // "Default" comes first, and the rest fit an order by whole file name, ignoring case:
        // "a.b.vtp" precedes "A.vtp" because b sorts before v. Only the last suffix is dropped, so
        // "a.b" keeps its dot. "Custom.vtp" is not listed, while "d.vtp", which stores that name,
        // is listed as "d".
        QCOMPARE(entries(app->presetCombo()), QStringList({"Default", "a.b", "A", "b", "d"}));
        QCOMPARE(defaultPlotProperties->name, QStringLiteral("Default"));
        QCOMPARE(defaultPlotProperties->infill.DPI, 508);
        // A new object shares the default record itself, not a copy with equal values.
        QCOMPARE(app->addRect(QRectF(0, 0, 5, 5))->plotProperties, defaultPlotProperties);
        QCOMPARE(app->presetsRow()->presetNamed("d")->infill.DPI, 254);
        QVERIFY(!app->presetsRow()->presetNamed("Custom"));

        // Choosing an entry applies the record listed under it.
        MV_DrawingItem *rect = app->addRect(QRectF(0, 0, 5, 5));
        app->select({rect});
        // Index 4 is "d". Setting the index from code does not emit activated(), which Qt keeps
        // for a user's choice, so the signal is emitted by hand.
        app->presetCombo()->setCurrentIndex(4);
        emit app->presetCombo()->activated(4);
        QCOMPARE(rect->plotProperties, app->presetsRow()->presetNamed("d"));
        QCOMPARE(app->infill()->dpiCombo->currentText(), QStringLiteral("254"));
        QVERIFY(app->presetsRow()->deletePlotPropertiesBtn->isEnabled());
    }

    void damagedDefaultKeepsTheBuiltInRecord_data()
    {
        QTest::addColumn<int>("keepBytes");
        QTest::newRow("empty") << 0;
        // One byte less than the 122 of a whole default record, so only the very end is lost.
        QTest::newRow("short") << 121;
    }
    void damagedDefaultKeepsTheBuiltInRecord()
    {
        QFETCH(int, keepBytes);
        writePreset("Default.vtp", presetWith("Default", 508), keepBytes);
        app->restart();
        QCOMPARE(defaultPlotProperties, app->builtIn);
        // The same pointer is not enough: a read that stopped halfway could have left DPI 508 in
        // the built-in record.
        QCOMPARE(*defaultPlotProperties, app->builtInValues);
        QCOMPARE(app->presetsRow()->presetNamed("Default"), app->builtIn);
    }

    // "Default" saved from an object that shows it: the 122 bytes of the built-in record; saved
    // with other values, every object on the default and every new object takes them.
    void savingDefaultWritesTheDefaultRecord()
    {
        MV_DrawingItem *shown = app->addRect(QRectF(0, 0, 5, 5));
        MV_DrawingItem *other = app->addRect(QRectF(10, 0, 5, 5));
        app->select({shown});
        app->savePreset("Default");
        QCOMPARE(SettingsFixture::fileBytes(app->presetPath("Default")), golden::defaultPlotPropertiesBytes());

        // Editing a value takes the selected object off the preset, so the combo shows "Custom"
        // until the next save puts the object back on the default record.
        SettingsFixture::enter(app->infill()->maxLaserPowerCombo, "70");
        QCOMPARE(app->presetCombo()->currentText(), QStringLiteral("Custom"));
        app->savePreset("Default");
        QCOMPARE(shown->plotProperties, defaultPlotProperties);
        // This object was never selected; it gets 70 because it shares the record that the save
        // updated in place.
        QCOMPARE(other->plotProperties->infill.MaxLaserPower, 70.0);
        QCOMPARE(app->addRect(QRectF(20, 0, 5, 5))->plotProperties->infill.MaxLaserPower, 70.0);
        QCOMPARE(app->presetCombo()->count(), 1);

        // After a restart the 70 can only come from the file.
        app->restart();
        QCOMPARE(defaultPlotProperties->infill.MaxLaserPower, 70.0);
    }

    // Saving a name already listed updates that record, which the selection then shares; a
    // field left empty by a mixed selection keeps the record's value.
    void savingAnExistingNameUpdatesTheListedRecord()
    {
        MV_DrawingItem *a = app->addRect(QRectF(0, 0, 5, 5));
        MV_DrawingItem *b = app->addRect(QRectF(10, 0, 5, 5));
        MV_DrawingItem *c = app->addRect(QRectF(20, 0, 5, 5));
        app->select({a});
        SettingsFixture::enter(app->infill()->engravingSpeedCombo, "350");
        app->savePreset("Wood");
        // Held across the second save, to show that the listed record is updated and not replaced
        // by a new one.
        const PlotPropertiesPtr wood = app->presetsRow()->presetNamed("Wood");
        QVERIFY(wood);
        QCOMPARE(a->plotProperties, wood);
        QCOMPARE(entries(app->presetCombo()), QStringList({"Default", "Wood"}));

        // Set directly and left out of the selection, so this object can follow the second save
        // only through the shared record.
        c->plotProperties = wood;
        app->select({a, b});  // engraving speeds 350 and 500: an empty field
        QCOMPARE(app->infill()->engravingSpeedCombo->currentText(), QString());
        SettingsFixture::enter(app->infill()->dpiCombo, "300");
        app->savePreset("Wood");
        QCOMPARE(entries(app->presetCombo()), QStringList({"Default", "Wood"}));
        QCOMPARE(app->presetsRow()->presetNamed("Wood"), wood);
        QCOMPARE(a->plotProperties, wood);
        QCOMPARE(b->plotProperties, wood);
        QCOMPARE(c->plotProperties, wood);
        // The empty speed field leaves the record's 350 alone, so b, which had 500, now has 350
        // too, while the typed DPI of 300 is taken.
        QCOMPARE(wood->infill.EngravingSpeed, 350.0);
        QCOMPARE(wood->infill.DPI, 300);
        QCOMPARE(wood->name, QStringLiteral("Wood"));

        QByteArray expected;
        QDataStream out(&expected, QIODevice::WriteOnly);
        out << *wood;
        QCOMPARE(SettingsFixture::fileBytes(app->presetPath("Wood")), expected);
    }

    // A preset saved over or deleted changes the objects that use it, in whichever document: each
    // such document is marked as changed, the others are not.
    void changedPresetMarksTheDocumentsUsingIt()
    {
        MV_DrawingItem *a = app->addRect(QRectF(0, 0, 5, 5));
        app->select({a});
        app->savePreset("Wood");
        const PlotPropertiesPtr wood = app->presetsRow()->presetNamed("Wood");
        QCOMPARE(a->plotProperties, wood);
        MV_QGraphicsScene *first = app->scene();
        app->menu()->newPlotAction->trigger();
        MV_QGraphicsScene *second = app->scene();
        app->addRect(QRectF(0, 0, 5, 5));
        app->menu()->newPlotAction->trigger();
        MV_QGraphicsScene *third = app->scene();
        MV_DrawingItem *c = app->addRect(QRectF(0, 0, 5, 5));
        // The third document uses the preset, the second does not. The third is also the current
        // one, so the first shows that a document in the background is marked as well.
        c->plotProperties = wood;
        const QList<MV_QGraphicsScene *> scenes{first, second, third};
        // Nothing selected: the change reaches the objects through the preset alone.
        for (int step = 0; step < 2; ++step) {
            // Cleaned before each step, so that a mark left by drawing or by the save step cannot
            // pass for one made by the delete.
            for (MV_QGraphicsScene *scene : scenes)
                scene->undoStack->setClean();
            app->select({});
            if (step == 0) {
                SettingsFixture::enter(app->infill()->dpiCombo, "300");
                app->savePreset("Wood");
                QCOMPARE(wood->infill.DPI, 300);
            } else {
                // The combo is editable, so this sets the text shown. The button must be enabled
                // by then, as click() does nothing on a disabled one.
                app->presetCombo()->setCurrentText("Wood");
                app->presetsRow()->deletePlotPropertiesBtn->click();
                QCOMPARE(wood->name, QString());
            }
            QVERIFY(!first->undoStack->isClean());
            QVERIFY(second->undoStack->isClean());
            QVERIFY(!third->undoStack->isClean());
        }
    }

    // One window for every name: a refused save changes nothing that the next case would see.
    void badNamesAreRefused()
    {
        // Relative, absolute and nested paths, a backslash, dot names, a control character and the
        // reserved "Custom". The literal with \x1b is split because the a after it would be read
        // as another hex digit.
        const QStringList names{"../escape", QDir::tempPath() + "/escape", "sub/escape", "a\\escape", "..",
                                ".escape", "esc\x1b" "ape", "Custom", ""};
        MV_DrawingItem *rect = app->addRect(QRectF(0, 0, 5, 5));
        app->select({rect});
        // The subfolder exists, so "sub/escape" cannot fail merely for want of a folder.
        QDir().mkpath(presets::folderPath() + "/sub");
        for (const QString &name : names) {
            PromptRecorder prompts;
            app->presetCombo()->setCurrentText(name);
            // The slot is called directly, since a disabled Save button would swallow a click and
            // the refusal would go untested.
            app->panel()->propertiesFileGBController->onSavePlotProperties();
            QVERIFY2(prompts.messages.size() == 1, qPrintable(name));
            QCOMPARE(prompts.messages.first().icon, QMessageBox::Warning);
            QCOMPARE(rect->plotProperties, defaultPlotProperties);
            QCOMPARE(app->presetCombo()->count(), 1);
            QCOMPARE(app->presetsRow()->presetList.size(), 1);
        }
        // Hidden files are listed too, or a ".escape.vtp" would go unnoticed on Unix.
        QCOMPARE(QDir(presets::folderPath()).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QDir(presets::folderPath() + "/sub").entryList(QDir::Files), QStringList());
        QVERIFY(!QFile::exists(app->dir() + "/escape.vtp"));
        QVERIFY(!QFile::exists(QDir::tempPath() + "/escape.vtp"));
    }

    // Deleting removes the file and the entry of the name being shown, not the current entry.
    void deletingRemovesThatPresetOnly()
    {
        MV_DrawingItem *rect = app->addRect(QRectF(0, 0, 5, 5));
        app->select({rect});
        app->savePreset("Oak");
        SettingsFixture::enter(app->infill()->maxLaserPowerCombo, "70");
        app->savePreset("Pine");
        const PlotPropertiesPtr pine = app->presetsRow()->presetNamed("Pine");
        // Typing 70 after "Oak" was saved must not write through to Oak's record.
        QVERIFY(app->presetsRow()->presetNamed("Oak")->infill.MaxLaserPower != 70.0);
        QCOMPARE(rect->plotProperties, pine);
        app->presetCombo()->setCurrentIndex(1);  // "Oak" is the current entry
        // On an editable combo this changes the text and leaves the current index on "Oak", so a
        // delete that went by index would remove the wrong preset.
        app->presetCombo()->setCurrentText("Pine");
        app->presetsRow()->deletePlotPropertiesBtn->click();

        QCOMPARE(entries(app->presetCombo()), QStringList({"Default", "Oak"}));
        QVERIFY(!QFile::exists(app->presetPath("Pine")));
        QVERIFY(QFile::exists(app->presetPath("Oak")));
        QVERIFY(!app->presetsRow()->presetNamed("Pine"));
        QCOMPARE(rect->plotProperties, pine);  // keeps its values, now without a name
        QCOMPARE(pine->name, QString());
        // The panel still shows Pine's values; the combo names no preset instead of Oak.
        QCOMPARE(app->infill()->maxLaserPowerCombo->currentText(), QStringLiteral("70"));
        QCOMPARE(app->presetCombo()->currentText(), QString());
        QVERIFY(!app->presetsRow()->savePlotPropertiesBtn->isEnabled());
        QVERIFY(!app->presetsRow()->deletePlotPropertiesBtn->isEnabled());

        app->presetCombo()->setCurrentIndex(0);
        // Called past the disabled button: with "Default" shown, the slot itself must leave the
        // list as it is.
        app->panel()->propertiesFileGBController->onDeletePlotProperties();
        QCOMPARE(entries(app->presetCombo()), QStringList({"Default", "Oak"}));
        QVERIFY(!app->presetsRow()->deletePlotPropertiesBtn->isEnabled());
    }

    void failedSaveIsShown()
    {
        PromptRecorder prompts;
        // A folder with the preset's file name makes opening it for writing fail, whatever the
        // user's permissions.
        QVERIFY(QDir().mkpath(app->presetPath("Blocked")));  // a folder where the file would go
        app->savePreset("Blocked");
        QVERIFY(prompts.sawText("Could not save preset Blocked"));
        // The failed save has not removed or replaced what stood in its way.
        QVERIFY(QFileInfo(app->presetPath("Blocked")).isDir());
    }
};

VT_REGISTER_TEST(TestPresets);
#include "tst_presets.moc"
