// The laser settings panel over the selection of the current document: private "Custom" copies,
// presets chosen for the selection, mixed selections, and the run polygon mode.
#include "app/mainmenu.h"
#include "settingsfixture.h"
#include "testregistry.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QAction>
#include <QApplication>
#include <QSet>
#include <QTest>
#include <QUndoStack>

class TestSettingsPanel : public QObject
{
    Q_OBJECT
    std::unique_ptr<SettingsFixture> app;

    QList<MV_PlotObject *> addRects(int count) const
    {
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < count; ++i)
            objects << app->addRect(QRectF(i * 12, 0, 10, 10), QStringLiteral("r%1").arg(i));
        return objects;
    }
    static QSet<PlotProperties *> recordsOf(const QList<MV_PlotObject *> &objects)
    {
        QSet<PlotProperties *> records;
        for (MV_PlotObject *o : objects)
            records.insert(o->plotProperties.data());
        return records;
    }

private slots:
    void init() { app.reset(new SettingsFixture); }
    void cleanup() { app.reset(); }

    // Ten objects that share a preset, one field typed: nothing is written while it is typed;
    // once the field is left, ten private copies carry the value; the preset keeps its own.
    void editingTenObjectsMakesTenCustomCopies()
    {
        PlotPropertiesPtr wood = PlotPropertiesPtr::create();
        wood->name = QStringLiteral("Wood");
        wood->infill.DPI = 300;
        const QList<MV_PlotObject *> objects = addRects(10);
        for (MV_PlotObject *o : objects)
            o->plotProperties = wood;
        app->select(objects);
        QCOMPARE(app->presetCombo()->currentText(), QStringLiteral("Wood"));
        QCOMPARE(app->infill()->engravingSpeedCombo->currentText(), QStringLiteral("500"));
        QCOMPARE(recordsOf(objects), QSet<PlotProperties *>{wood.data()});  // showing writes nothing

        SettingsFixture::type(app->infill()->engravingSpeedCombo, "450");
        QCOMPARE(recordsOf(objects), QSet<PlotProperties *>{wood.data()});
        QTest::keyClick(app->infill()->engravingSpeedCombo->lineEdit(), Qt::Key_Return);

        const QSet<PlotProperties *> copies = recordsOf(objects);
        QCOMPARE(copies.size(), 10);
        QVERIFY(!copies.contains(wood.data()));
        for (MV_PlotObject *o : objects) {
            PlotProperties expected = *wood;
            expected.name = QStringLiteral("Custom");
            expected.infill.EngravingSpeed = 450;
            QCOMPARE(*o->plotProperties, expected);
        }
        QCOMPARE(wood->infill.EngravingSpeed, 500.0);
        QCOMPARE(wood->name, QStringLiteral("Wood"));
        QCOMPARE(app->presetCombo()->currentText(), QStringLiteral("Custom"));
        QVERIFY(!app->presetsRow()->savePlotPropertiesBtn->isEnabled());
        QVERIFY(!app->presetsRow()->deletePlotPropertiesBtn->isEnabled());
        QVERIFY(!app->scene()->undoStack->isClean());

        // A second edit of the same objects writes into their copies.
        SettingsFixture::enter(app->outline()->noOfPassCombo, "3");
        QCOMPARE(recordsOf(objects), copies);
        QCOMPARE(objects.last()->plotProperties->outline.NoOfPass, 3);
        QCOMPARE(wood->outline.NoOfPass, 1);
    }

    // Text that is no number, typed into a field and confirmed, is refused: the field shows its
    // value again, and nothing changed, so the objects keep their record, the presets list its
    // name and the document its saved state.
    void aRefusedTextChangesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("key");
        QTest::newRow("abc, Return") << "abc" << int(Qt::Key_Return);
        QTest::newRow("abc, Tab") << "abc" << int(Qt::Key_Tab);
        QTest::newRow("empty, Return") << "" << int(Qt::Key_Return);
    }
    void aRefusedTextChangesNothing()
    {
        QFETCH(QString, typed);
        QFETCH(int, key);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        QApplication::setActiveWindow(app->window.get());
        MV_DrawingItem *rect = app->addRect(QRectF(10, 10, 20, 10));
        rect->setPlotMode(PlotFillAndOutline);
        app->scene()->undoStack->setClean();
        app->select({rect});
        QTest::mouseClick(app->tabs()->settingsAndMachineWidget->settingsBtn, Qt::LeftButton);
        const PlotPropertiesPtr before = rect->plotProperties;
        QCOMPARE(app->presetCombo()->currentText(), QStringLiteral("Default"));
        // ScanLines/inch shows 264 while another entry of its list is the current one: its combo,
        // when the field is left, takes that for the entry 264 picked.
        QVERIFY(app->infill()->dpiCombo->currentIndex() != app->infill()->dpiCombo->findText("264"));
        for (QComboBox *field : {static_cast<QComboBox *>(app->infill()->engravingSpeedCombo),
                                 static_cast<QComboBox *>(app->infill()->maxLaserPowerCombo),
                                 static_cast<QComboBox *>(app->infill()->dpiCombo),
                                 static_cast<QComboBox *>(app->outline()->cuttingSpeedCombo)}) {
            const QString shown = field->currentText();
            field->setFocus(Qt::MouseFocusReason);
            SettingsFixture::type(field, typed);
            QTest::keyClick(field->lineEdit(), Qt::Key(key));
            QCOMPARE(field->currentText(), shown);
            QCOMPARE(rect->plotProperties, before);
            QCOMPARE(app->presetCombo()->currentText(), QStringLiteral("Default"));
            QVERIFY(app->scene()->undoStack->isClean());
        }
    }

    // Choosing a preset frees the private copies; deleting, undoing and editing again never
    // reach a freed record (the sanitizer build checks every access).
    void choosingAPresetReleasesTheCopies()
    {
        const QList<MV_PlotObject *> objects = addRects(4);
        app->select(objects);
        SettingsFixture::enter(app->outline()->cuttingSpeedCombo, "45");
        QList<QWeakPointer<PlotProperties>> copies;
        for (MV_PlotObject *o : objects)
            copies << o->plotProperties.toWeakRef();

        app->presetCombo()->setCurrentIndex(0);
        emit app->presetCombo()->activated(0);
        for (MV_PlotObject *o : objects)
            QCOMPARE(o->plotProperties, defaultPlotProperties);
        for (const auto &copy : copies)
            QVERIFY(copy.isNull());
        QCOMPARE(app->outline()->cuttingSpeedCombo->currentText(), QStringLiteral("30"));
        QVERIFY(!app->presetsRow()->deletePlotPropertiesBtn->isEnabled());

        app->scene()->deleteSelectedItems();
        app->scene()->undoStack->undo();
        app->select(objects);
        SettingsFixture::enter(app->infill()->dpiCombo, "300");
        app->scene()->undoStack->redo();  // deleted again, with their new copies
        app->scene()->undoStack->undo();
        for (MV_PlotObject *o : objects) {
            QCOMPARE(o->plotProperties->name, QStringLiteral("Custom"));
            QCOMPARE(o->plotProperties->infill.DPI, 300);
        }
        QCOMPARE(defaultPlotProperties->infill.DPI, 264);
    }

    // Only a record that an edit made for the object itself is written in place: a shared record
    // that merely carries the name "Custom" is copied like any preset.
    void aSharedRecordNamedCustomIsNotPrivate()
    {
        const QList<MV_PlotObject *> objects = addRects(2);
        PlotPropertiesPtr shared = PlotPropertiesPtr::create();
        shared->name = QStringLiteral("Custom");
        for (MV_PlotObject *o : objects)
            o->plotProperties = shared;
        app->select({objects[0]});
        SettingsFixture::enter(app->infill()->dpiCombo, "300");
        QVERIFY(objects[0]->plotProperties != shared);
        QCOMPARE(objects[0]->plotProperties->infill.DPI, 300);
        QCOMPARE(objects[1]->plotProperties, shared);
        QCOMPARE(shared->infill.DPI, 264);
    }

    // Objects whose records differ in one field: that field is empty, the rest show the common
    // values; an edit of another field keeps each object's own value of the differing one.
    void mixedSelectionEditsOnlyTheEditedField()
    {
        const QList<MV_PlotObject *> objects = addRects(2);
        objects[0]->plotProperties = PlotPropertiesPtr::create();
        objects[0]->plotProperties->infill.EngravingSpeed = 400;
        app->select(objects);
        QCOMPARE(app->infill()->engravingSpeedCombo->currentText(), QString());
        QCOMPARE(app->infill()->travelSpeedCombo->currentText(), QStringLiteral("300"));
        QCOMPARE(app->presetCombo()->currentText(), QStringLiteral("Default"));

        SettingsFixture::enter(app->infill()->travelSpeedCombo, "250");
        QCOMPARE(objects[0]->plotProperties->infill.EngravingSpeed, 400.0);
        QCOMPARE(objects[1]->plotProperties->infill.EngravingSpeed, 500.0);
        QCOMPARE(objects[0]->plotProperties->infill.TravelSpeed, 250.0);
        QCOMPARE(objects[1]->plotProperties->infill.TravelSpeed, 250.0);
        QCOMPARE(defaultPlotProperties->infill.TravelSpeed, 300.0);

        // Both now carry private records: the combo names them "Custom".
        app->select({objects[1]});
        app->select(objects);
        QCOMPARE(app->presetCombo()->currentText(), QStringLiteral("Custom"));
    }

    void pickedPatternAndSwitchesAreStored()
    {
        MV_PlotObject *object = addRects(1).first();
        app->select({object});
        app->panel()->on_Infill_DrawPatternIndex_Changed(6);
        app->panel()->on_Infill_DrawPatternIndex_Changed(-1);
        QCOMPARE(object->plotProperties, defaultPlotProperties);
        app->infill()->patternCombo->setCurrentIndex(4);
        app->infill()->bandSelectionCheckBox->setCheckState(Qt::Unchecked);
        QCOMPARE(object->plotProperties->infill.DrawPatternIndex, 4);
        QCOMPARE(object->plotProperties->infill.BandSelection, 0);
    }

    // With every document closed the fields, presets and mode still work on nothing.
    void withoutADocumentTheFieldsDoNothing()
    {
        CentralWindow *tabs = app->tabs();
        while (tabs->count() > 0)
            emit tabs->tabCloseRequested(0);
        QVERIFY(!app->central()->currentScene);
        const QString shown = app->presetCombo()->currentText();
        SettingsFixture::enter(app->infill()->engravingSpeedCombo, "123");
        app->infill()->endToEndCheckBox->setCheckState(Qt::Unchecked);
        SettingsFixture::enter(app->outline()->zDistanceCombo, "0.1");
        emit app->presetCombo()->activated(0);
        app->savePreset(QStringLiteral("Loose"));
        QCOMPARE(app->presetCombo()->currentText(), QStringLiteral("Loose"));
        QVERIFY(QFile::exists(app->presetPath("Loose")));
        app->presetCombo()->setCurrentText(shown);
        QCOMPARE(defaultPlotProperties->infill.EngravingSpeed, 500.0);
    }

    void runPolygonModeFollowsComboAndMenu()
    {
        SortPolygonsMenu *menu = app->menu()->sortPolygonsMenu;
        QComboBox *mode = app->outline()->runPolygonModeCombo;
        auto state = [&] {
            return QList<bool>{app->central()->runPolygonModeDistance, menu->sortByDistanceAction->isChecked(),
                               menu->sortByChainsAction->isChecked()};
        };
        const QList<bool> chain{false, false, true};
        const QList<bool> distance{true, true, false};
        QCOMPARE(state(), chain);
        mode->setCurrentText("Distance");
        QCOMPARE(state(), distance);
        mode->setCurrentText("distance");
        QCOMPARE(state(), distance);
        menu->sortByChainsAction->trigger();
        QCOMPARE(mode->currentText(), QStringLiteral("Chain"));
        QCOMPARE(state(), chain);
        // Choosing the mode in force again keeps its check mark.
        menu->sortByChainsAction->trigger();
        QCOMPARE(state(), chain);
        menu->sortByDistanceAction->trigger();
        QCOMPARE(mode->currentIndex(), 0);
        QCOMPARE(state(), distance);
    }
};

VT_REGISTER_TEST(TestSettingsPanel);
#include "tst_settingspanel.moc"
