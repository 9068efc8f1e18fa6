// A value typed into a field and not confirmed (no Return, no Tab) is the user's edit: every way
// out (a tab's close cross, Ctrl+Q, the window's close button) settles it as Return would, so the
// question of closing comes, Save writes the typed value and Discard leaves the file as it was.
// With nothing typed nothing is asked. One table for every field that edits a document (the laser
// settings of both groups, the position, size and rotation of the selection, a text's size) and
// for a configuration field, in a shown main window with a saved document.
#include "app/mainmenu.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "model/itemstream.h"
#include "model/mv_textitem.h"
#include "promptrecorder.h"
#include "settings/configpanel.h"
#include "settingsfixture.h"
#include "testregistry.h"
#include "tools/toppanel.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/titlegroupbox.h"

#include <QDataStream>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabBar>
#include <QTextCursor>
#include <QTextDocument>
#include <functional>
#include <memory>

namespace {

enum class Way { TabCross, CtrlQ, WindowClose };

// Where a field's value is stored.
enum class Page { Document, Configuration, AdvanceConfiguration };

// A field of the table: where it is, what is typed, and what the saved file then holds.
struct TypedField {
    QString name;
    QString typed;
    // The field, once its document (or page) is shown.
    std::function<QLineEdit *(SettingsFixture &)> field;
    // A document of a text rather than of a rectangle.
    bool text = false;
    Page page = Page::Document;
    // What the saved object holds where the field is about, as the typed text reads.
    std::function<double(const MV_PlotObject *)> stored;
    // What a configuration page's file holds for the field.
    std::function<double()> storedInFile;
};

MainToolsTopFrame *mainTools(SettingsFixture &app)
{
    return app.window->centralWidget->topPanel->stackedToolsWidget->mainToolsTopFrame;
}

QString pageFile(Page page)
{
    return page == Page::Configuration ? configfiles::configFilePath() : configfiles::advanceConfigFilePath();
}

QLineEdit *infillField(SettingsFixture &app, MV_QComboBox *InfillPropertiesGroupBox::*combo)
{
    return (app.infill()->*combo)->lineEdit();
}

QLineEdit *outlineField(SettingsFixture &app, MV_QComboBox *OutlinePropertiesGroupBox::*combo)
{
    return (app.outline()->*combo)->lineEdit();
}

TransformToolsGroupBox *transformTools(SettingsFixture &app)
{
    return app.tabs()->selectionPropertyWidget->transformTools;
}

QRectF sceneBounds(const MV_PlotObject *object)
{
    return object->mapToScene(object->visiblePath()).boundingRect();
}

// The selection's bounds when the row began, and what its fields showed then: a position or size
// typed moves or scales the object by the difference.
QRectF boundsBefore;
QPointF positionShown;
QSizeF sizeShown;

const QList<TypedField> &typedFields()
{
    using I = InfillPropertiesGroupBox;
    using O = OutlinePropertiesGroupBox;
    auto infill = [](MV_QComboBox *I::*combo) {
        return [combo](SettingsFixture &app) { return infillField(app, combo); };
    };
    auto outline = [](MV_QComboBox *O::*combo) {
        return [combo](SettingsFixture &app) { return outlineField(app, combo); };
    };
    static const QList<TypedField> fields{
        {"Engraving Speed", "321", infill(&I::engravingSpeedCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return o->plotProperties->infill.EngravingSpeed; }},
        {"Infill Travel Speed", "222", infill(&I::travelSpeedCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return o->plotProperties->infill.TravelSpeed; }},
        {"Laser Power", "45.5", infill(&I::maxLaserPowerCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return o->plotProperties->infill.MaxLaserPower; }},
        {"Infill Frequency", "12345", infill(&I::frequencyCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return double(o->plotProperties->infill.Frequency); }},
        {"Pulse Per Pixel", "7", infill(&I::pulsePerPixelCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return double(o->plotProperties->infill.PulsePerPixel); }},
        {"ScanLines/inch", "222", infill(&I::dpiCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return double(o->plotProperties->infill.DPI); }},
        {"Reverse Offset", "-1.25", infill(&I::revOffsetCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return o->plotProperties->infill.RevOffset; }},
        {"Cutting Speed", "222", outline(&O::cuttingSpeedCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return o->plotProperties->outline.CuttingSpeed; }},
        {"Outline Travel Speed", "444", outline(&O::travelSpeedCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return o->plotProperties->outline.TravelSpeed; }},
        {"Laser Power (Max)", "55", outline(&O::maxLaserPowerCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return o->plotProperties->outline.MaxLaserPower; }},
        {"Laser Power (Min)", "3", outline(&O::minLaserPowerCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return o->plotProperties->outline.MinLaserPower; }},
        {"Outline Frequency", "15000", outline(&O::frequencyCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return double(o->plotProperties->outline.Frequency); }},
        {"No. of Passes", "3", outline(&O::noOfPassCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return double(o->plotProperties->outline.NoOfPass); }},
        {"Z Distance", "2.5", outline(&O::zDistanceCombo), false, Page::Document,
         [](const MV_PlotObject *o) { return o->plotProperties->outline.ZDistance; }},
        {"X", "50", [](SettingsFixture &app) { return transformTools(app)->xEdit; }, false, Page::Document,
         [](const MV_PlotObject *o) { return positionShown.x() + sceneBounds(o).left() - boundsBefore.left(); }},
        {"Y", "60", [](SettingsFixture &app) { return transformTools(app)->yEdit; }, false, Page::Document,
         [](const MV_PlotObject *o) { return positionShown.y() + sceneBounds(o).top() - boundsBefore.top(); }},
        {"W", "40", [](SettingsFixture &app) { return transformTools(app)->widthEdit; }, false, Page::Document,
         [](const MV_PlotObject *o) { return sizeShown.width() * sceneBounds(o).width() / boundsBefore.width(); }},
        {"H", "30", [](SettingsFixture &app) { return transformTools(app)->heightEdit; }, false, Page::Document,
         [](const MV_PlotObject *o) { return sizeShown.height() * sceneBounds(o).height() / boundsBefore.height(); }},
        {"R", "30", [](SettingsFixture &app) { return transformTools(app)->rotationEdit; }, false, Page::Document,
         [](const MV_PlotObject *o) { return MV_SelectionPropertyWidget::rotationAngle(o->sceneTransform()); }},
        {"Font Size", "37",
         [](SettingsFixture &app) {
             return app.window->centralWidget->topPanel->stackedToolsWidget->textToolsTopFrame->fontSizeCombo
                 ->lineEdit();
         },
         true, Page::Document,
         [](const MV_PlotObject *o) {
             // The size every character of the text has.
             QTextDocument *document = static_cast<const MV_TextItem *>(o)->textItem->document();
             double common = -1;
             for (int position = 1; position < document->characterCount(); ++position) {
                 QTextCursor cursor(document);
                 cursor.setPosition(position);
                 const double size = cursor.charFormat().fontPointSize();
                 if (common >= 0 && size != common)
                     return -1.0;
                 common = size;
             }
             return common;
         }},
        {"Machine Speed (configuration)", "432",
         [](SettingsFixture &app) { return mainTools(app)->configGroupBox->machineSpeedComboBox->lineEdit(); },
         false, Page::Configuration, nullptr,
         [] {
             ConfigProperties stored;
             return configfiles::readConfig(configfiles::configFilePath(), stored) ? stored.machineSpeed : -1.0;
         }},
        {"MOTOR_X_MM_PER_ROTATION (advance configuration)", "64.5",
         [](SettingsFixture &app) {
             return mainTools(app)->advanceConfigScrollArea->advanceConfigGroupBox->lineEdits.first();
         },
         false, Page::AdvanceConfiguration, nullptr,
         [] {
             AdvanceConfigProperties stored;
             return configfiles::readAdvanceConfig(configfiles::advanceConfigFilePath(), stored)
                 ? stored.motorXMmPerRotation
                 : -1.0;
         }},
    };
    return fields;
}

// The top-level objects of a saved document, read as the program reads it.
std::vector<std::unique_ptr<MV_PlotObject>> objectsIn(const QString &path)
{
    std::vector<std::unique_ptr<MV_PlotObject>> objects;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return objects;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_5_6);
    readDocumentRecords(in, [&objects](MV_PlotObject *object) {
        objects.emplace_back(object);
        return true;
    });
    return objects;
}

} // namespace

Q_DECLARE_METATYPE(Way)

class TestTypedValuesOnClosing : public QObject
{
    Q_OBJECT
    std::unique_ptr<SettingsFixture> app;

    QString documentPath() const { return QDir(app->dir()).filePath(QStringLiteral("plate.vtd")); }

    // The window the user works in: shown, and the one that has the keyboard.
    static bool activate(QWidget *window)
    {
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        QApplication::setActiveWindow(window);
        return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; }, 2000);
    }

    // The rectangle (filled and outlined) or the text of the row, selected, in a saved document.
    MV_PlotObject *savedSelectedObject(bool text)
    {
        MV_PlotObject *object = nullptr;
        if (text) {
            object = app->scene()->addTextItem(QStringLiteral("Laser"), QStringLiteral("Text"),
                                               QTransform::fromTranslate(10, 10));
        } else {
            MV_DrawingItem *rect = app->addRect(QRectF(10, 10, 20, 10), QStringLiteral("Plate"));
            rect->setPlotMode(PlotFillAndOutline);
            object = rect;
        }
        app->select({object});
        PromptRecorder prompts;
        prompts.fileAnswers << QStringList{documentPath()};
        app->menu()->saveAsAction->trigger();
        return object;
    }

    // The settings panel shown; the group that holds `field` with all its rows when the field is
    // not among the first ones.
    void showSettingsPanel(QLineEdit *field)
    {
        QTest::mouseClick(app->tabs()->settingsAndMachineWidget->settingsBtn, Qt::LeftButton);
        for (QGroupBox *group : {static_cast<QGroupBox *>(app->infill()), static_cast<QGroupBox *>(app->outline())}) {
            if (!group->isAncestorOf(field) || field->isVisible())
                continue;
            TitleGroupBox *title =
                group == app->infill() ? app->box()->infillTitleGroupBox : app->box()->outlineTitleGroupBox;
            if (!title->hideBtn->isChecked())
                QTest::mouseClick(title->hideBtn, Qt::LeftButton);
        }
    }

    // A configuration page open, its values stored once with its Apply or Update.
    QWidget *openStoredPage(Page page)
    {
        PromptRecorder prompts;  // Update says it stored the file
        if (page == Page::Configuration) {
            app->menu()->settingsMenu->configPanelAction->trigger();
            ConfigGroupBox *window = mainTools(*app)->configGroupBox;
            if (!activate(window))
                return nullptr;
            QTest::mouseClick(window->updateConfigBtn, Qt::LeftButton);
            return window;
        }
        app->menu()->settingsMenu->advanceConfigPanelAction->trigger();
        AdvanceConfigScrollArea *window = mainTools(*app)->advanceConfigScrollArea;
        if (!activate(window))
            return nullptr;
        QTest::mouseClick(window->advanceConfigGroupBox->updateConfigBtn, Qt::LeftButton);
        return window;
    }

    // A click into the field, then its text replaced key by key; no Return, no Tab.
    static void typeWithoutConfirming(QLineEdit *field, const QString &text)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    void leave(Way way)
    {
        switch (way) {
        case Way::TabCross: {
            auto *bar = app->tabs()->findChild<QTabBar *>();
            const int index = app->tabs()->currentIndex();
            QWidget *cross = bar->tabButton(index, QTabBar::RightSide);
            if (!cross)
                cross = bar->tabButton(index, QTabBar::LeftSide);
            QVERIFY(cross && cross->isVisible());
            QTest::mouseClick(cross, Qt::LeftButton);
            break;
        }
        case Way::CtrlQ:
            QVERIFY(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);
            break;
        case Way::WindowClose:
            app->window->close();
            break;
        }
    }

    // The table's rows for one way out: every field, Save and Discard taking turns (each field
    // meets both over the three ways, and each way both), and a field left untyped.
    static void rows(Way way)
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("answer");
        const int w = int(way);
        for (int f = 0; f < typedFields().size(); ++f) {
            const int answer = (f + w) % 2 ? QMessageBox::Discard : QMessageBox::Save;
            QTest::addRow("%s, %s", qPrintable(typedFields().at(f).name),
                          answer == QMessageBox::Save ? "Save" : "Discard")
                << f << answer;
        }
        QTest::newRow("nothing typed") << -1 << int(QMessageBox::NoButton);
    }

    // One row of the table: the field typed, the way out taken, the question answered.
    void typedValueIsAskedAboutAndSaved(Way way)
    {
        QFETCH(int, field);
        QFETCH(int, answer);
        const TypedField *typed = field >= 0 ? &typedFields().at(field) : nullptr;
        const bool text = typed && typed->text;
        const Page stored = typed ? typed->page : Page::Document;
        const bool configuration = stored != Page::Document;

        MV_PlotObject *object = savedSelectedObject(text);
        const QByteArray savedBytes = SettingsFixture::fileBytes(documentPath());
        QVERIFY(!savedBytes.isEmpty());
        boundsBefore = sceneBounds(object);
        TransformToolsGroupBox *tools = transformTools(*app);
        QVERIFY(tools->isVisible());
        positionShown = QPointF(tools->xEdit->text().toDouble(), tools->yEdit->text().toDouble());
        sizeShown = QSizeF(tools->widthEdit->text().toDouble(), tools->heightEdit->text().toDouble());
        QLineEdit *edit =
            typed ? typed->field(*app) : outlineField(*app, &OutlinePropertiesGroupBox::cuttingSpeedCombo);
        if (!text)
            showSettingsPanel(edit);
        QWidget *page = nullptr;
        QByteArray configBefore;
        if (configuration) {
            page = openStoredPage(stored);
            QVERIFY(page);
            configBefore = SettingsFixture::fileBytes(pageFile(stored));
            QVERIFY(!configBefore.isEmpty());
        }

        QVERIFY2(edit->isVisible(), typed ? qPrintable(typed->name) : "Cutting Speed");
        // Scrolled to, as a person does in the advance configuration window.
        if (auto *area = qobject_cast<QScrollArea *>(page))
            area->ensureWidgetVisible(edit);
        if (typed) {
            typeWithoutConfirming(edit, typed->typed);
            QCOMPARE(edit->text(), typed->typed);
        } else {
            QTest::mouseClick(edit, Qt::LeftButton);
        }
        QVERIFY(edit->hasFocus());
        QVERIFY(app->scene()->undoStack->isClean());
        QString shotName = QTest::currentDataTag();
        shotName.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
        if (way == Way::CtrlQ && (field == 0 || configuration)) {
            QWidget *shown = configuration ? page : app->window.get();
            shown->grab().save(QDir(vt::testOutputDir()).filePath("typed-" + shotName + ".png"));
        }

        PromptRecorder prompts;
        if (answer != QMessageBox::NoButton)
            prompts.answers << QMessageBox::StandardButton(answer);
        const int tabsBefore = app->tabs()->count();
        leave(way);

        // A configuration is not closed with a document's tab: its value stays, typed, in its
        // page, and the document, not changed, closes without a question.
        const bool asked = typed && !(configuration && way == Way::TabCross);
        QCOMPARE(prompts.messages.size(), asked ? 1 : 0);
        if (asked) {
            const Prompt::Message &question = prompts.messages.first();
            QCOMPARE(question.icon, QMessageBox::Question);
            const QString about = stored == Page::Configuration ? QStringLiteral("The machine configuration")
                : stored == Page::AdvanceConfiguration            ? QStringLiteral("The advance configuration")
                                                                  : QStringLiteral("\"plate.vtd\" has unsaved changes");
            QVERIFY2(question.text.contains(about), qPrintable(question.text));
        }
        if (way == Way::TabCross)
            QCOMPARE(app->tabs()->count(), tabsBefore - 1);
        else
            QVERIFY(!app->window->isVisible());

        if (configuration) {
            QCOMPARE(SettingsFixture::fileBytes(documentPath()), savedBytes);
            if (!asked || answer == QMessageBox::Discard) {
                QCOMPARE(SettingsFixture::fileBytes(pageFile(stored)), configBefore);
                // Still in its page, which stays open.
                if (!asked)
                    QCOMPARE(edit->text(), typed->typed);
                return;
            }
            QCOMPARE(typed->storedInFile(), typed->typed.toDouble());
            return;
        }
        if (!asked || answer == QMessageBox::Discard) {
            QCOMPARE(SettingsFixture::fileBytes(documentPath()), savedBytes);
            return;
        }
        const auto objects = objectsIn(documentPath());
        QCOMPARE(int(objects.size()), 1);
        const double value = typed->stored(objects.front().get());
        QVERIFY2(qAbs(value - typed->typed.toDouble()) < 0.01,
                 qPrintable(QStringLiteral("%1 saved as %2").arg(typed->name).arg(value)));
    }

private slots:
    void init()
    {
        app.reset(new SettingsFixture);
        app->window->resize(1600, 1000);
        app->window->show();
        QVERIFY(activate(app->window.get()));
    }
    void cleanup() { app.reset(); }

    // One table, a function per way out (each function runs within Qt's time for one).
    void closingTheTabWithItsCross_data() { rows(Way::TabCross); }
    void closingTheTabWithItsCross() { typedValueIsAskedAboutAndSaved(Way::TabCross); }
    void quittingWithCtrlQ_data() { rows(Way::CtrlQ); }
    void quittingWithCtrlQ() { typedValueIsAskedAboutAndSaved(Way::CtrlQ); }
    void closingTheWindow_data() { rows(Way::WindowClose); }
    void closingTheWindow() { typedValueIsAskedAboutAndSaved(Way::WindowClose); }

    // Closing the program with several documents: the value typed in the one in front is settled
    // before the questions switch to the others, and each is asked about.
    void typedValueIsKeptAmongSeveralDocuments()
    {
        PromptRecorder setup;
        // A changed document first, then the saved one with the typed value in front.
        app->addRect(QRectF(40, 40, 10, 10), QStringLiteral("Other"));
        app->menu()->newPlotAction->trigger();
        savedSelectedObject(false);
        QLineEdit *cutting = outlineField(*app, &OutlinePropertiesGroupBox::cuttingSpeedCombo);
        showSettingsPanel(cutting);
        typeWithoutConfirming(cutting, QStringLiteral("222"));

        PromptRecorder prompts;
        prompts.answers << QMessageBox::Discard << QMessageBox::Save;
        leave(Way::CtrlQ);
        QCOMPARE(prompts.messages.size(), 2);
        QVERIFY(prompts.messages.at(0).text.contains(QStringLiteral("\"Untitled\"")));
        QVERIFY(prompts.messages.at(1).text.contains(QStringLiteral("\"plate.vtd\"")));
        QVERIFY(!app->window->isVisible());
        const auto objects = objectsIn(documentPath());
        QCOMPARE(int(objects.size()), 1);
        QCOMPARE(objects.front()->plotProperties->outline.CuttingSpeed, 222.0);
    }
};

VT_REGISTER_TEST(TestTypedValuesOnClosing);
#include "tst_typedvaluesonclosing.moc"
