// Every number field that reaches the machine, typed as a user types in a shown main window
// connected to the simulated machine: what a field shows once left is exactly what the machine
// receives, or the text is refused and the field keeps its value. The laser settings of the
// infill and outline groups reach it through a run (also through a preset made of them), the
// configuration pages bound those speeds and are stored as shown, the jog pad and the laser test
// send their messages at once.
#include "../machinepanel/machinepanelfixture.h"

#include "app/mainmenu.h"
#include "machinepanel/joglasercontrollers.h"
#include "model/laserranges.h"
#include "model/mv_drawingitem.h"
#include "settings/configpanel.h"
#include "settings/presets.h"
#include "settings/settingspanelcontroller.h"
#include "settings/settingsscrollarea.h"
#include "streamdecoder.h"
#include "tools/toppanel.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qslider.h"
#include "widgets/titlegroupbox.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <cmath>
#include <functional>

using laserranges::Field;

namespace {

// The inputs of every row of the table; the last two depend on the field.
enum class Input { Letters, Empty, Zero, MinusFive, Huge, NaN, Inf, PastList, PastRange };

// Turns a row's input into the text to type. The field's own numbers matter just to the last two
// inputs: pastList is the value the caller gives for its list, and range supplies the upper end.
QString inputText(Input input, double pastList, const laserranges::Range &range)
{
    switch (input) {
    case Input::Letters:
        return QStringLiteral("abc");
    case Input::Empty:
        return QString();
    case Input::Zero:
        return QStringLiteral("0");
    case Input::MinusFive:
        return QStringLiteral("-5");
    case Input::Huge:
        return QStringLiteral("1e11");
    case Input::NaN:
        return QStringLiteral("nan");
    case Input::Inf:
        return QStringLiteral("inf");
    case Input::PastList:
        // QString::number keeps six significant digits by default, so a value such as 25001 still
        // comes out whole and not in exponent form.
        return QString::number(pastList);
    case Input::PastRange:
        // One unit in the last decimal place above the maximum, the smallest overstep the field
        // could show: a maximum of 500 with no decimals gives 501, and 3 with two decimals gives
        // 3.01.
        return QString::number(range.max + std::pow(10.0, -range.decimals));
    }
    return QString();
}

// What a field shows once the typed text is left: the same text for a value within its range,
// its range's nearer end for a number outside, and its former text for anything else.
QString shownAfter(const QString &typed, const QString &before, const laserranges::Range &range,
                  Field field = Field::Count)
{
    // The three outcomes are tried in order: a text that readNumber refuses gives back the former
    // text, a number the range holds stays as typed, and a number outside is brought to an end of
    // the range.
    double value = 0;
    if (!laserranges::readNumber(typed, value))
        return before;
    // The typed text itself is returned, not a reformatted number, so 1.5 in the reverse offset
    // stays "1.5". Only a corrected value takes the field's own format: -5 there, with a range of
    // -3 to 3, becomes "-3.00".
    if (range.holds(value))
        return typed;
    // The reverse offset of the laser settings shows two decimals.
    return field == Field::ReverseOffset ? QString::number(range.bring(value), 'f', 2) : range.text(range.bring(value));
}

double numberOf(const QString &text)
{
    // Starts as NaN so that a text without a number does not pass for a plausible value such as 0
    // in the comparisons further down.
    double value = qQNaN();
    laserranges::readNumber(text, value);
    return value;
}

// Types into a field as a person does (its text replaced, a key at a time), then leaves it with
// Tab, as a person moves on to the next field.
void typeAndLeave(QLineEdit *edit, QWidget *focusOwner, const QString &text)
{
    // Focus and the closing Tab go to focusOwner while the keys go to edit, because the line edit
    // inside a combo box hands its focus to the combo. For a plain line edit both arguments are
    // the same widget.
    focusOwner->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    // A field that is already empty has nothing selected and needs no Backspace. For the empty
    // input this key press is the whole edit, since keyClicks then sends nothing.
    if (edit->hasSelectedText())
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
    QTest::keyClick(focusOwner, Qt::Key_Tab);
}

// The combo must be editable, as lineEdit() is null otherwise.
void typeAndLeave(QComboBox *combo, const QString &text)
{
    typeAndLeave(combo->lineEdit(), combo, text);
}

// One number field of the laser settings. The widget is looked up by a function and not kept as a
// pointer, because the table is built once while init() makes a new window for each row, so a
// stored pointer would outlive its combo.
struct SettingsFieldCase {
    const char *label;
    Field field;
    double pastList;
    std::function<QComboBox *(SettingsPanelController *)> combo;
};

// The number fields of both groups, the maximum power before the minimum: the minimum may not
// pass the maximum then shown.
const QList<SettingsFieldCase> &settingsFields()
{
    using P = SettingsPanelController;
    // The order is part of the test: the fields are typed from top to bottom. In the row one past
    // the list, 99 goes into Laser Power (Max) first, so the 99 typed into Laser Power (Min)
    // afterwards does not pass it.
    static const QList<SettingsFieldCase> fields{
        {"Engraving Speed", Field::EngravingSpeed, 501,
         [](P *p) { return p->infillPropertiesGroupBox->engravingSpeedCombo; }},
        {"Laser Power", Field::InfillLaserPower, 99,
         [](P *p) { return p->infillPropertiesGroupBox->maxLaserPowerCombo; }},
        {"ScanLines/inch", Field::ScanLinesPerInch, 301, [](P *p) { return p->infillPropertiesGroupBox->dpiCombo; }},
        {"Pulse Per Pixel", Field::PulsePerPixel, 51,
         [](P *p) { return p->infillPropertiesGroupBox->pulsePerPixelCombo; }},
        {"Infill Travel Speed", Field::InfillTravelSpeed, 501,
         [](P *p) { return p->infillPropertiesGroupBox->travelSpeedCombo; }},
        {"Infill Frequency", Field::InfillFrequency, 25001,
         [](P *p) { return p->infillPropertiesGroupBox->frequencyCombo; }},
        {"Reverse Offset", Field::ReverseOffset, 1.5, [](P *p) { return p->infillPropertiesGroupBox->revOffsetCombo; }},
        {"Cutting Speed", Field::CuttingSpeed, 501,
         [](P *p) { return p->outlinePropertiesGroupBox->cuttingSpeedCombo; }},
        {"Laser Power (Max)", Field::MaxLaserPower, 99,
         [](P *p) { return p->outlinePropertiesGroupBox->maxLaserPowerCombo; }},
        {"Laser Power (Min)", Field::MinLaserPower, 99,
         [](P *p) { return p->outlinePropertiesGroupBox->minLaserPowerCombo; }},
        {"Outline Travel Speed", Field::OutlineTravelSpeed, 501,
         [](P *p) { return p->outlinePropertiesGroupBox->travelSpeedCombo; }},
        {"Outline Frequency", Field::OutlineFrequency, 25001,
         [](P *p) { return p->outlinePropertiesGroupBox->frequencyCombo; }},
        {"No. of Passes", Field::Passes, 51, [](P *p) { return p->outlinePropertiesGroupBox->noOfPassCombo; }},
        {"Z Distance", Field::ZDistance, 1.5, [](P *p) { return p->outlinePropertiesGroupBox->zDistanceCombo; }},
    };
    return fields;
}

} // namespace

// Needed for a type to be a column of test data and to be fetched with QFETCH. The macro has to
// stand outside any namespace, and the function type below must match the alias Write in the
// second test exactly.
Q_DECLARE_METATYPE(Input)
Q_DECLARE_METATYPE(std::function<void(PlotProperties &)>)

class TestSettingRanges : public QObject
{
    Q_OBJECT
    std::unique_ptr<PanelApp> app;

    MainToolsTopFrame *frame() const
    {
        return app->window->centralWidget->topPanel->stackedToolsWidget->mainToolsTopFrame;
    }
    SettingsPanelController *settings() const { return app->central()->settingsPanelController; }

    // The window the user works in: shown, and the one that has the keyboard.
    static bool activate(QWidget *window)
    {
        // The window has to be exposed before it can be made active. Without an active window the
        // fields get no real keyboard focus, and leaving one with Tab would not count as leaving
        // it. The result is checked because activating can fail.
        if (!QTest::qWaitForWindowExposed(window))
            return false;
        QApplication::setActiveWindow(window);
        return QApplication::activeWindow() == window;
    }

    // The messages the machine received from `first` on.
    QList<QByteArray> messagesFrom(int first) const
    {
        // Works on one snapshot of the messages, so a message that arrives during the loop does
        // not change its bounds. If nothing has come since `first`, the list is empty.
        QList<QByteArray> bytes;
        const QList<SimulatedMachine::Message> all = app->sim->messages();
        for (int i = first; i < all.size(); ++i)
            bytes.append(all.at(i).bytes);
        return bytes;
    }
    // What one click sends, once it has arrived.
    QByteArray sentBy(const std::function<void()> &click)
    {
        // Counted before the click, so that a message arriving at once still counts as new.
        const int first = app->sim->messageCount();
        click();
        if (!app->sim->waitForMessages(first + 1))
            return QByteArray();
        // Gives a surplus second message time to arrive. One message is returned as it is; several
        // are joined behind a plain text, which then fails the caller's comparison and shows what
        // was sent. No message at all gives an empty array.
        QTest::qWait(50);
        const QList<QByteArray> sent = messagesFrom(first);
        return sent.size() == 1 ? sent.first() : QByteArray("more than one message: ") + sent.join(' ');
    }

    // Types into each field of the configuration page and applies it; returns the numbers shown.
    QStringList typeIntoConfigurationPage(Input input)
    {
        // The same action is triggered again at the end, after Update, and the main window must
        // then become active before typing can go on there.
        app->window->mainMenu->settingsMenu->configPanelAction->trigger();
        ConfigGroupBox *page = frame()->configGroupBox;
        // QCOMPARE and QVERIFY return without a value, so they cannot be used in this function. A
        // failure is returned as a list with one explaining text, and the caller's check for five
        // entries then fails.
        if (!activate(page))
            return {QStringLiteral("the configuration page did not become active")};
        // The order fixes the positions in the returned list: 0 machine speed, 1 laser power, 2
        // engraving speed, 3 cutting speed, and 4 the reverse offset added after the loop. The
        // caller compares the stored numbers by these positions and reads its speed bounds from 0,
        // 2 and 3.
        const QList<QPair<QComboBox *, Field>> combos{{page->machineSpeedComboBox, Field::ConfigMachineSpeed},
                                                      {page->machinePowerComboBox, Field::ConfigLaserPower},
                                                      {page->engravingSpeedComboBox, Field::ConfigEngravingSpeed},
                                                      {page->cuttingSpeedComboBox, Field::ConfigCuttingSpeed}};
        // Runs parallel to combos: entry i is typed into combo i in the row one past the list.
        const double pastLists[] = {501, 131, 501, 501};
        QStringList shown;
        for (int i = 0; i < combos.size(); ++i) {
            QComboBox *combo = combos.at(i).first;
            const laserranges::Range range = laserranges::rangeOf(combos.at(i).second);
            // Read before typing, because a refused text must bring exactly this one back.
            const QString before = combo->currentText();
            const QString typed = inputText(input, pastLists[i], range);
            typeAndLeave(combo, typed);
            shown << combo->currentText();
            if (shown.last() != shownAfter(typed, before, range))
                return {QStringLiteral("%1 shows %2 after %3").arg(combo->objectName(), shown.last(), typed)};
        }
        // The reverse offset is a plain line edit and not a combo, so it stands outside the loop
        // and is its own focus owner.
        const laserranges::Range offset = laserranges::rangeOf(Field::ConfigReverseOffset);
        const QString before = page->reverseOffsetEdit->text();
        const QString typed = inputText(input, 1.5, offset);
        typeAndLeave(page->reverseOffsetEdit, page->reverseOffsetEdit, typed);
        shown << page->reverseOffsetEdit->text();
        if (shown.last() != shownAfter(typed, before, offset))
            return {QStringLiteral("the reverse offset shows %1 after %2").arg(shown.last(), typed)};
        // The page is stored by this click. The caller reads the file afterwards and compares it
        // with the texts collected above.
        QTest::mouseClick(page->updateConfigBtn, Qt::LeftButton);
        app->window->mainMenu->settingsMenu->configPanelAction->trigger();
        if (!activate(app->window.get()))
            return {QStringLiteral("the main window did not become active again")};
        return shown;
    }

    // The same for the advance configuration window, stored with Update.
    QStringList typeIntoAdvancePage(Input input)
    {
        app->window->mainMenu->settingsMenu->advanceConfigPanelAction->trigger();
        AdvanceConfigGroupBox *page = frame()->advanceConfigScrollArea->advanceConfigGroupBox;
        // The scroll area is the window here, and the page with the fields lies inside it, so the
        // scroll area is the one to activate.
        if (!activate(frame()->advanceConfigScrollArea))
            return {QStringLiteral("the advance configuration window did not become active")};
        QList<QPair<QLineEdit *, QWidget *>> edits;
        // Each line edit is paired with the widget that takes its focus, combos first and plain
        // line edits after them. The list of fields below is joined in the same order, since both
        // are read with one index.
        for (QComboBox *combo : qAsConst(page->comboBoxes))
            edits.append(qMakePair(combo->lineEdit(), static_cast<QWidget *>(combo)));
        for (QLineEdit *edit : qAsConst(page->lineEdits))
            edits.append(qMakePair(edit, static_cast<QWidget *>(edit)));
        const QList<Field> fields = AdvanceConfigGroupBox::comboFields() + AdvanceConfigGroupBox::lineEditFields();
        QStringList shown;
        for (int i = 0; i < edits.size(); ++i) {
            // Unlike the laser settings, these ranges come straight from rangeOf, because no field
            // on this page is bounded by what another one shows.
            const laserranges::Range range = laserranges::rangeOf(fields.at(i));
            const QString before = edits.at(i).first->text();
            // The lists' largest entries are the ranges' ends.
            const QString typed = inputText(input, range.max + 1, range);
            typeAndLeave(edits.at(i).first, edits.at(i).second, typed);
            shown << edits.at(i).first->text();
            if (shown.last() != shownAfter(typed, before, range))
                return {QStringLiteral("%1 shows %2 after %3")
                            .arg(laserranges::nameOf(fields.at(i)), shown.last(), typed)};
        }
        QTest::mouseClick(page->updateConfigBtn, Qt::LeftButton);
        app->window->mainMenu->settingsMenu->advanceConfigPanelAction->trigger();
        if (!activate(app->window.get()))
            return {QStringLiteral("the main window did not become active again")};
        return shown;
    }

private slots:
    void init()
    {
        // Each row gets its own window and simulated machine, so neither typed values nor received
        // messages carry over from the row before.
        app.reset(new PanelApp);
        app->window->show();
        // A failure in init() makes Qt Test skip the row's test function, so the tests may take an
        // active window and a connected machine for granted.
        QVERIFY(activate(app->window.get()));
        QVERIFY(app->connectFromPanel());
        // The Pro: the Z axis jogs, the work area is 1300 x 920 mm.
        app->connectBox()->machineModelCombo->setCurrentIndex(2);
    }
    void cleanup() { app.reset(); }

    // A row stands for one text that goes into every field of the test below, so a field that
    // treats it differently from the others shows up under that row's name.
    void everyFieldShowsWhatTheMachineReceives_data()
    {
        QTest::addColumn<Input>("input");
        QTest::newRow("abc") << Input::Letters;
        QTest::newRow("empty") << Input::Empty;
        QTest::newRow("0") << Input::Zero;
        QTest::newRow("-5") << Input::MinusFive;
        QTest::newRow("1e11") << Input::Huge;
        QTest::newRow("nan") << Input::NaN;
        QTest::newRow("inf") << Input::Inf;
        QTest::newRow("one past the list") << Input::PastList;
        QTest::newRow("one past the range") << Input::PastRange;
    }
    void everyFieldShowsWhatTheMachineReceives()
    {
        QFETCH(Input, input);
        // Created before anything is typed, so that a prompt raised at any stage is still in the
        // list checked at the end.
        PromptRecorder prompts;

        // Both configuration pages: shown as stored; the machine configuration's speeds bound
        // the speeds below.
        const QStringList config = typeIntoConfigurationPage(input);
        // Five texts when the page went well; a failure comes back as a single text and stops the
        // test here.
        QCOMPARE(config.size(), 5);
        ConfigProperties stored;
        QVERIFY(configfiles::readConfig(configfiles::configFilePath(), stored));
        const auto storedNumbers = configNumbers(stored);
        // Compared by position: configNumbers has to list its numbers in the order in which
        // typeIntoConfigurationPage fills its list.
        for (int i = 0; i < storedNumbers.size(); ++i)
            QCOMPARE(*storedNumbers.at(i).second, numberOf(config.at(i)));
        const QStringList advance = typeIntoAdvancePage(input);
        // One text for each combo and line edit of the page. A field added to or removed from the
        // page changes this number.
        QCOMPARE(advance.size(), 22);
        AdvanceConfigProperties storedAdvance;
        QVERIFY(configfiles::readAdvanceConfig(configfiles::advanceConfigFilePath(), storedAdvance));
        const auto advanceNumbers = advanceConfigNumbers(storedAdvance);
        const QList<Field> advanceFields =
            AdvanceConfigGroupBox::comboFields() + AdvanceConfigGroupBox::lineEditFields();
        for (int i = 0; i < advanceFields.size(); ++i) {
            // Looked up by field and not by position, so the stored numbers may come in another
            // order than the widgets on the page.
            const auto stored = std::find_if(advanceNumbers.cbegin(), advanceNumbers.cend(),
                                             [&](const auto &number) { return number.first == advanceFields.at(i); });
            QCOMPARE(*stored->second, numberOf(advance.at(i)));
        }

        // Two filled and outlined rectangles; the first one's fields typed, the second one given
        // the preset saved from them.
        MV_QGraphicsScene *scene = app->central()->currentScene;
        // 20 mm wide and 10 mm high; the height is used again below to work out how many scan
        // lines the fill must have.
        QPainterPath path;
        path.addRect(10, 10, 20, 10);
        MV_DrawingItem *typedRect = scene->addDrawingItem(path, QStringLiteral("typed"));
        // A fresh path, because addRect on the old one would add to it and the second object would
        // hold both rectangles.
        path = QPainterPath();
        path.addRect(40, 10, 20, 10);
        MV_DrawingItem *presetRect = scene->addDrawingItem(path, QStringLiteral("preset"));
        for (MV_DrawingItem *rect : {typedRect, presetRect})
            rect->setPlotMode(PlotFillAndOutline);
        // Just the first rectangle is selected while typing, so the second can get its values
        // through the preset alone.
        scene->clearSelection();
        scene->selectItems({typedRect});
        Graphics_SettingsAndMachineWidget *panels = app->tabs()->settingsAndMachineWidget;
        QTest::mouseClick(panels->settingsBtn, Qt::LeftButton);
        PropertiesGroupBox *panel = settings()->propertiesGroupBox;
        // A group whose button is not checked is opened first. Typing needs the fields on screen,
        // which the isVisible check below confirms for each of them.
        for (TitleGroupBox *title : {panel->infillTitleGroupBox, panel->outlineTitleGroupBox})
            if (!title->hideBtn->isChecked())
                QTest::mouseClick(title->hideBtn, Qt::LeftButton);
        QMap<Field, QString> shown;
        for (const SettingsFieldCase &c : settingsFields()) {
            QComboBox *combo = c.combo(settings());
            QVERIFY2(combo->isVisible(), c.label);
            // Asked from the controller anew for each field, because a range can depend on what
            // was typed before it: the minimum power is bounded by the maximum power now shown.
            const laserranges::Range range = settings()->fieldRange(c.field);
            const QString before = combo->currentText();
            const QString typed = inputText(input, c.pastList, range);
            typeAndLeave(combo, typed);
            // The text shown is kept, not the text typed. Everything the machine receives later is
            // compared with this map.
            shown.insert(c.field, combo->currentText());
            QVERIFY2(shown.value(c.field) == shownAfter(typed, before, range, c.field),
                     qPrintable(QStringLiteral("%1 shows %2 after %3").arg(c.label, shown.value(c.field), typed)));
        }
        QComboBox *presetName = panel->propertiesFileGroupBox->propertiesFileCombo;
        typeAndLeave(presetName, QStringLiteral("Typed"));
        QTest::mouseClick(panel->propertiesFileGroupBox->savePlotPropertiesBtn, Qt::LeftButton);
        // The selection moves to the second rectangle before the preset is chosen, so that the
        // preset is applied to that one.
        scene->clearSelection();
        scene->selectItems({presetRect});
        presetName->setCurrentIndex(presetName->findText(QStringLiteral("Typed")));
        // setCurrentIndex changes the entry without emitting activated, which QComboBox keeps for
        // a choice made by the user, so the signal is emitted by hand.
        emit presetName->activated(presetName->currentIndex());
        QCOMPARE(presetRect->plotProperties->name, QStringLiteral("Typed"));

        // Kept with the objects but written into no block: the records hold what is shown.
        for (MV_DrawingItem *rect : {typedRect, presetRect}) {
            QCOMPARE(double(rect->plotProperties->infill.Frequency), numberOf(shown.value(Field::InfillFrequency)));
            QCOMPARE(double(rect->plotProperties->outline.Frequency), numberOf(shown.value(Field::OutlineFrequency)));
            QCOMPARE(rect->plotProperties->outline.ZDistance, numberOf(shown.value(Field::ZDistance)));
        }

        // The jog pad and the laser test, each sent at once.
        QTest::mouseClick(panels->machineBtn, Qt::LeftButton);
        MotorControlGroupBox *jog = app->panel()->motorControlGroupBox;
        // Read after the configuration page was stored, since the machine speed set there bounds
        // the jog speed too; the end of the test checks that it does.
        const laserranges::Range jogSpeedRange = laserranges::rangeOf(Field::JogSpeed);
        QString before = jog->travelSpeedCombo->currentText();
        QString typed = inputText(input, 301, jogSpeedRange);
        typeAndLeave(jog->travelSpeedCombo, typed);
        const QString jogSpeed = jog->travelSpeedCombo->currentText();
        QCOMPARE(jogSpeed, shownAfter(typed, before, jogSpeedRange));
        // The text shown goes into the message unchanged: a field that shows 300 must send S300e.
        // sentBy also fails the comparison if one click sends more than one message.
        QCOMPARE(sentBy([&] { QTest::mouseClick(jog->setSpeedBtn, Qt::LeftButton); }),
                 QByteArray("S" + jogSpeed.toLatin1() + "e"));
        const struct {
            QAbstractButton *axis;
            QLineEdit *edit;
            Field field;
        } axes[] = {{jog->xBtn, jog->xValueEdit, Field::JogStepX},
                    {jog->yBtn, jog->yValueEdit, Field::JogStepY},
                    {jog->zBtn, jog->zValueEdit, Field::JogStepZ}};
        for (const auto &axis : axes) {
            // Chosen before the plus button is clicked, which moves the axis selected at that
            // time.
            QTest::mouseClick(axis.axis, Qt::LeftButton);
            const laserranges::Range range = laserranges::rangeOf(axis.field);
            before = axis.edit->text();
            typed = inputText(input, 101, range);
            typeAndLeave(axis.edit, axis.edit, typed);
            const QString step = axis.edit->text();
            QCOMPARE(step, shownAfter(typed, before, range));
            // The step is sent with two decimals whatever the field shows. A step of 10 on X at
            // speed 300 gives X10.00Y0.00S300e, and the same step on Z gives Z10.00e, which
            // carries no speed.
            const QString mm = QString::number(numberOf(step), 'f', 2);
            const QByteArray expected = axis.field == Field::JogStepZ
                ? QStringLiteral("Z%1e").arg(mm).toLatin1()
                : (axis.field == Field::JogStepX ? QStringLiteral("X%1Y0.00S%2e") : QStringLiteral("X0.00Y%1S%2e"))
                      .arg(mm, jogSpeed)
                      .toLatin1();
            QCOMPARE(sentBy([&] { QTest::mouseClick(jog->plusBtn, Qt::LeftButton); }), expected);
        }
        LaserControlGroupBox *laser = app->panel()->laserControlGroupBox;
        (void)sentBy([&] { QTest::mouseClick(laser->laserSwitchCB, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5)); });
        // Confirms that the click near the corner of the check box did switch the laser test on.
        QVERIFY(laser->laserSwitchCB->isChecked());
        // Counted after the switch's own message has arrived, so the messages from here on come
        // from typing the power.
        const int messagesBefore = app->sim->messageCount();
        const laserranges::Range powerRange = laserranges::rangeOf(Field::LaserTestPower);
        before = laser->powerValueEdit->text();
        typed = inputText(input, 101, powerRange);
        typeAndLeave(laser->powerValueEdit, laser->powerValueEdit, typed);
        const QString power = laser->powerValueEdit->text();
        QCOMPARE(power, shownAfter(typed, before, powerRange));
        // Whatever was sent while the power was typed, the last power sent is the one shown: once
        // it has arrived (on a loaded machine the simulated machine may read it late), and still
        // a while later.
        const auto lastPower = [&] {
            // The power travels as one raw byte between L and e, so 100 is sent as the byte 100
            // and not as three digits. If nothing was sent, as after a refused text, the power
            // from before typing still holds. The QByteArray around "L" is needed, as adding a
            // char to a plain literal would move a pointer.
            const QList<QByteArray> sent = messagesFrom(messagesBefore);
            return sent.isEmpty() ? QByteArray("L") + char(numberOf(before)) + "e" : sent.last();
        };
        QTRY_COMPARE_WITH_TIMEOUT(lastPower(), QByteArray("L") + char(numberOf(power)) + "e", 10000);
        QTest::qWait(100);
        QCOMPARE(lastPower(), QByteArray("L") + char(numberOf(power)) + "e");
        // Covers the steps in between as well: typing 101 a key at a time passes through 1 and 10,
        // and no message on the way may carry more than 100.
        const QList<QByteArray> powers = messagesFrom(messagesBefore);
        // The byte is read as uchar because a signed char would turn 200 into -56, which would
        // pass the limit.
        for (const QByteArray &sent : powers)
            QVERIFY(sent.size() == 3 && sent.at(0) == 'L' && uchar(sent.at(1)) <= 100 && sent.at(2) == 'e');
        // Switches the laser test off again before the run starts.
        QTest::mouseClick(laser->laserSwitchCB, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

        // The run: both rectangles' blocks carry exactly the numbers shown.
        QSignalSpy sent(app->central(), &CentralWindowController::runProcessSignal);
        QTest::mouseClick(app->runWidget()->runBtn, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !sent.isEmpty(); }, 30000));
        const QString stream = sent.first().first().toString();
        // The job is announced by its length, so a stream of 1234 characters follows M1234e. The
        // length in characters equals the number of bytes, as the job is read back with one
        // character for each byte.
        const QByteArray header = QStringLiteral("M%1e").arg(stream.size()).toLatin1();
        QVERIFY(QTest::qWaitFor([&] { return app->sim->received().contains(header); }, 20000));
        // The job starts right after its header. Jog and laser messages came before it, so the
        // position is searched for, and the wait below runs until the whole announced length is
        // there.
        const int at = app->sim->received().lastIndexOf(header) + header.size();
        QVERIFY(app->sim->waitForBytes(at + stream.size(), 30000));
        const QByteArray job = app->sim->received().mid(at, stream.size());
        QVERIFY(!job.contains("nan") && !job.contains("inf"));
        // The size is passed along so that a zero byte inside the job does not end the text early.
        const streamdecoder::Result decoded = streamdecoder::decode(QString::fromLatin1(job.constData(), job.size()));
        QVERIFY2(decoded.ok, qPrintable(decoded.describe()));
        const int passes = int(numberOf(shown.value(Field::Passes)));
        // Each object gives one fill block and one outline block for each pass: with 3 passes that
        // makes 2 * (1 + 3) = 8 blocks.
        QCOMPARE(decoded.blocks.size(), 2 * (1 + passes));
        const double engraving = numberOf(shown.value(Field::EngravingSpeed));
        const double dpi = numberOf(shown.value(Field::ScanLinesPerInch));
        // Object 0 is the typed rectangle and object 1 the one given the preset; both must carry
        // the same numbers. With 3 passes their fill blocks are at 0 and 4, and the outline blocks
        // follow at 1 to 3 and 5 to 7.
        for (int object = 0; object < 2; ++object) {
            const streamdecoder::Block &fillBlock = decoded.blocks.at(object * (1 + passes));
            QCOMPARE(fillBlock.kind, streamdecoder::Block::Fill);
            const streamdecoder::FillBlock &fill = fillBlock.fill;
            QCOMPARE(fill.engravingSpeed, engraving);
            QCOMPARE(fill.travelSpeed, numberOf(shown.value(Field::InfillTravelSpeed)));
            QCOMPARE(fill.maxPower, numberOf(shown.value(Field::InfillLaserPower)));
            QCOMPARE(double(fill.pulsePerPixel), numberOf(shown.value(Field::PulsePerPixel)));
            QCOMPARE(fill.revOffset, numberOf(shown.value(Field::ReverseOffset)));
            // One scan line every 25.4 / ScanLines/inch mm down the 10 mm high rectangle, each at
            // the engraving speed.
            // (the rows on the top and bottom edges cross no area)
            QVERIFY2(qAbs(fill.rows.size() - 10 / (25.4 / dpi)) <= 2,
                     qPrintable(QStringLiteral("%1 rows at %2").arg(fill.rows.size()).arg(dpi)));
            // Starts at infinity so that the first gap replaces it. The smallest gap is kept, so
            // two rows too close together or a row that steps back fail the check below, while
            // rows left out show in the count above. At 10 lines per inch about 4 rows are
            // expected and at least 2 required, so there is always a gap to measure.
            double pitch = qInf();
            for (int i = 0; i < fill.rows.size(); ++i) {
                QCOMPARE(double(fill.rows.at(i).speed), engraving);
                if (i > 0)
                    pitch = qMin(pitch, fill.rows.at(i).y - fill.rows.at(i - 1).y);
            }
            // At 300 lines per inch the pitch is 25.4 / 300 = 0.0847 mm. The tolerance leaves room
            // for rounded coordinates.
            QVERIFY2(qAbs(pitch - 25.4 / dpi) < 2e-4, qPrintable(QString::number(pitch)));
            // Counts from 1 because the object's fill block takes the first place.
            for (int pass = 1; pass <= passes; ++pass) {
                const streamdecoder::Block &outlineBlock = decoded.blocks.at(object * (1 + passes) + pass);
                QCOMPARE(outlineBlock.kind, streamdecoder::Block::Outline);
                const streamdecoder::OutlineBlock &outline = outlineBlock.outline;
                QCOMPARE(outline.cuttingSpeed, numberOf(shown.value(Field::CuttingSpeed)));
                QCOMPARE(outline.travelSpeed, numberOf(shown.value(Field::OutlineTravelSpeed)));
                QCOMPARE(outline.maxPower, numberOf(shown.value(Field::MaxLaserPower)));
                QCOMPARE(outline.minPower, numberOf(shown.value(Field::MinLaserPower)));
            }
            // No speed 0 with the laser on, no power past 100 %; the machine configuration's
            // speeds bound what is sent.
            QVERIFY(fill.engravingSpeed >= 1 && fill.engravingSpeed <= numberOf(config.at(2)));
            // Position 0 of the page's list is the machine speed, which bounds travel, while
            // position 2 above is the engraving speed.
            QVERIFY(fill.travelSpeed >= 1 && fill.travelSpeed <= numberOf(config.at(0)));
            QVERIFY(fill.maxPower >= 0 && fill.maxPower <= 100);
        }
        // Outside the loop, because both objects were compared with these same shown numbers
        // already.
        QVERIFY(numberOf(shown.value(Field::CuttingSpeed)) <= numberOf(config.at(3)));
        QVERIFY(numberOf(jogSpeed) <= numberOf(config.at(0)));
        // Nothing was refused or reported; Update of the advance page says it stored the file.
        for (const Prompt::Message &message : qAsConst(prompts.messages))
            QVERIFY2(message.title == QLatin1String("Update"), qPrintable(message.title + ": " + message.text));
    }

    // A value given to an object's record behind the fields' back (a tool, a script, a bug) never
    // reaches the machine: the run is refused before anything is sent, naming the object and the
    // setting. One row per setting a block carries; the speeds also above a lowered machine
    // configuration.
    void outOfRangeRecordsAreRefusedBeforeAnythingIsSent_data()
    {
        using Write = std::function<void(PlotProperties &)>;
        // Each row gives the change to make to the record, the engraving speed limit in force, and
        // the words the refusal must contain.
        QTest::addColumn<Write>("write");
        QTest::addColumn<double>("engravingLimit");
        QTest::addColumn<QString>("named");
        // The lambda is wrapped in Write because the stream operator takes the type it is given,
        // and a bare lambda would not match the column. For the same reason the limit is written
        // 500.0 and not 500.
        QTest::newRow("engraving speed 0") << Write([](PlotProperties &p) { p.infill.EngravingSpeed = 0; }) << 500.0
                                           << "Engraving Speed 0, where the machine takes 1 to 500";
        // 300 would pass under the usual limit of 500 in the other rows; it is the limit of 200
        // that makes it too high.
        QTest::newRow("engraving speed above the configuration")
            << Write([](PlotProperties &p) { p.infill.EngravingSpeed = 300; }) << 200.0
            << "Engraving Speed 300, where the machine takes 1 to 200";
        // 30.5 lies between 1 and 500 and is refused all the same, because this speed has to be a
        // whole number.
        QTest::newRow("engraving speed not whole") << Write([](PlotProperties &p) { p.infill.EngravingSpeed = 30.5; })
                                                   << 500.0 << "Engraving Speed 30.5, where the machine takes 1 to 500";
        QTest::newRow("infill travel speed nan") << Write([](PlotProperties &p) { p.infill.TravelSpeed = qQNaN(); })
                                                 << 500.0
                                                 << "Infill Travel Speed nan, where the machine takes 1 to 1000";
        QTest::newRow("infill power 500") << Write([](PlotProperties &p) { p.infill.MaxLaserPower = 500; }) << 500.0
                                          << "Laser Power 500, where the machine takes 0 to 100";
        QTest::newRow("pulses 1e9") << Write([](PlotProperties &p) { p.infill.PulsePerPixel = 1000000000; }) << 500.0
                                    << "Pulse Per Pixel 1000000000, where the machine takes 1 to 100";
        QTest::newRow("scan lines 100000") << Write([](PlotProperties &p) { p.infill.DPI = 100000; }) << 500.0
                                           << "ScanLines/inch 100000, where the machine takes 10 to 1000";
        QTest::newRow("end to end 3") << Write([](PlotProperties &p) { p.infill.EndToEnd = 3; }) << 500.0
                                      << "End To End 3, where the machine takes 0 to 2";
        QTest::newRow("pattern 6") << Write([](PlotProperties &p) { p.infill.DrawPatternIndex = 6; }) << 500.0
                                   << "Draw Pattern 6, where the machine takes 0 to 5";
        QTest::newRow("reverse offset 1e11") << Write([](PlotProperties &p) { p.infill.RevOffset = 1e11; }) << 500.0
                                             << "Reverse Offset 1e+11, where the machine takes -3 to 3";
        QTest::newRow("band selection -1") << Write([](PlotProperties &p) { p.infill.BandSelection = -1; }) << 500.0
                                           << "Band Selection -1, where the machine takes 0 to 2";
        QTest::newRow("cutting speed -5") << Write([](PlotProperties &p) { p.outline.CuttingSpeed = -5; }) << 500.0
                                          << "Cutting Speed -5, where the machine takes 1 to 500";
        QTest::newRow("outline travel speed inf") << Write([](PlotProperties &p) { p.outline.TravelSpeed = qInf(); })
                                                  << 500.0
                                                  << "Outline Travel Speed inf, where the machine takes 1 to 1000";
        QTest::newRow("maximum power 101") << Write([](PlotProperties &p) { p.outline.MaxLaserPower = 101; }) << 500.0
                                           << "Laser Power (Max) 101, where the machine takes 0 to 100";
        // 60 is a valid power in itself. It is refused because the new object's maximum power is
        // 4, so the message names that maximum instead of a range.
        QTest::newRow("minimum power above the maximum")
            << Write([](PlotProperties &p) { p.outline.MinLaserPower = 60; }) << 500.0
            << "Laser Power (Min) 60, above its Laser Power (Max) 4";
        QTest::newRow("passes 0") << Write([](PlotProperties &p) { p.outline.NoOfPass = 0; }) << 500.0
                                  << "No. of Passes 0, where the machine takes 1 to 100";
        QTest::newRow("passes 1000000") << Write([](PlotProperties &p) { p.outline.NoOfPass = 1000000; }) << 500.0
                                        << "No. of Passes 1000000, where the machine takes 1 to 100";
    }
    void outOfRangeRecordsAreRefusedBeforeAnythingIsSent()
    {
        using Write = std::function<void(PlotProperties &)>;
        QFETCH(Write, write);
        QFETCH(double, engravingLimit);
        QFETCH(QString, named);
        PromptRecorder prompts;
        // The limits are for travel, engraving and cutting in this order, which is where the 1000
        // and 500 in the rows' texts come from. They are set after init() has built and connected
        // the window.
        laserranges::setSpeedLimits(1000, engravingLimit, 500);
        MV_QGraphicsScene *scene = app->central()->currentScene;
        QPainterPath path;
        path.addRect(10, 10, 20, 10);
        MV_DrawingItem *rect = scene->addDrawingItem(path, QStringLiteral("Plate"));
        rect->setPlotMode(PlotFillAndOutline);
        // The record is held through a shared pointer, so the object first gets a copy of its own.
        // Writing through the old pointer would change the record for whatever else holds it.
        rect->plotProperties = PlotPropertiesPtr::create(*rect->plotProperties);
        write(*rect->plotProperties);
        // Bytes are compared rather than messages, so even the start of a message would be
        // noticed.
        const qint64 before = app->sim->received().size();
        QSignalSpy built(app->central(), &CentralWindowController::runProcessSignal);
        QTest::mouseClick(app->runWidget()->runBtn, Qt::LeftButton);
        // The prompt comes some time after the click, so its arrival is waited for before its text
        // is read.
        QTRY_COMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Settings out of range"));
        QVERIFY2(prompts.messages.first().text.contains(QStringLiteral("\"Plate\": ") + named),
                 qPrintable(prompts.messages.first().text));
        QVERIFY2(prompts.messages.first().text.startsWith(QStringLiteral(
                     "The run was refused: the machine cannot take these settings, so nothing was sent.")),
                 qPrintable(prompts.messages.first().text));
        // Leaves time for anything sent despite the refusal to arrive; without the wait the two
        // checks below could pass too early.
        QTest::qWait(200);
        QCOMPARE(built.count(), 0);
        QCOMPARE(app->sim->received().size(), before);
        // A refused run must leave the button ready for another try.
        QVERIFY(app->runWidget()->runBtn->isEnabled());

        // The preview of it, which sends nothing, is refused the same way and says it was not made.
        scene->selectItems({rect});
        QTest::mouseClick(app->tabs()->pathPlanningWidget->prepareBtn, Qt::LeftButton);
        // The recorder still holds the run's refusal, so the preview's is the second message and
        // is read with last().
        QTRY_COMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages.last().title, QStringLiteral("Settings out of range"));
        QVERIFY2(prompts.messages.last().text.startsWith(QStringLiteral(
                     "The preview was refused: the machine cannot take these settings, so the preview was not made.")),
                 qPrintable(prompts.messages.last().text));
        QVERIFY2(prompts.messages.last().text.contains(QStringLiteral("\"Plate\": ") + named),
                 qPrintable(prompts.messages.last().text));
        // The limits were set directly and not through the window, so they are taken back here for
        // the next row to start from the defaults.
        laserranges::clearSpeedLimits();
    }

    // A job that comes out empty because of a setting says which: scan lines farther apart than
    // the shape is high cross none of it.
    void anEmptyJobNamesTheSetting()
    {
        PromptRecorder prompts;
        MV_QGraphicsScene *scene = app->central()->currentScene;
        QPainterPath path;
        // 1 mm high, less than the distance between two scan lines at the setting typed below.
        path.addRect(10, 10, 20, 1);
        MV_DrawingItem *strip = scene->addDrawingItem(path, QStringLiteral("Strip"));
        strip->setPlotMode(PlotFill);
        scene->clearSelection();
        scene->selectItems({strip});
        QTest::mouseClick(app->tabs()->settingsAndMachineWidget->settingsBtn, Qt::LeftButton);
        SettingsPanelController *panel = settings();
        QComboBox *dpi = panel->infillPropertiesGroupBox->dpiCombo;
        dpi->setFocus();
        // 5 is below the smallest value the field takes, so it is brought up to 10. The lines are
        // then 25.4 / 10 = 2.54 mm apart, more than twice the height of the strip.
        typeAndLeave(dpi, QStringLiteral("5"));
        QCOMPARE(dpi->currentText(), QStringLiteral("10"));
        // The corrected number must also be in the object's record, as the run works from the
        // record and not from the field.
        QCOMPARE(strip->plotProperties->infill.DPI, 10);
        const qint64 before = app->sim->received().size();
        QTest::mouseClick(app->runWidget()->runBtn, Qt::LeftButton);
        // Waits longer than usual, because the job has to be worked out before it can turn out to
        // be empty.
        QTRY_COMPARE_WITH_TIMEOUT(prompts.messages.size(), 1, 30000);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Nothing to cut"));
        QVERIFY2(prompts.messages.first().text.contains(
                     QStringLiteral("\"Strip\" is 1 mm high, and its ScanLines/inch 10 lays the scan lines 2.54 mm "
                                    "apart")),
                 qPrintable(prompts.messages.first().text));
        // Not even the header that announces a job may have gone out.
        QCOMPARE(app->sim->received().size(), before);
    }
};

VT_REGISTER_TEST(TestSettingRanges);
#include "tst_settingranges.moc"
