// The controls of the connected page driven as a user drives them, against the simulated
// machine: each sequence of clicks, typed values and switches sends exactly its messages; the
// machine's switch reports set the switch buttons; the machine model shapes the panel.
#include "machinepanel/joglasercontrollers.h"
#include "machinepanel/machineconnectioncontrollers.h"
#include "machinepanelfixture.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qslider.h"

#include <QGraphicsDropShadowEffect>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

// Runs steps of the form "<verb> <objectName> [<value>]" on the machine panel:
// click a button, type (replace) or append text in a field, press Return in it, move the laser
// slider, switch a switch with the mouse or with the keyboard, choose a model in the combo, open a
// new document ("newdoc", which themes the window again).
bool runSteps(PanelApp &app, const QStringList &steps)
{
    // Buttons, switches and fields are looked up by object name anywhere below this widget, while
    // the model combo and the laser slider are reached through the fixture's accessors.
    MachineWidget *panel = app.panel()->machineWidget;
    for (const QString &step : steps) {
        // value() gives an empty string for a missing word, so "newdoc" or "click home" need no
        // padding. Words are split at single spaces, so a typed value cannot contain one.
        const QStringList words = step.split(QLatin1Char(' '));
        const QString verb = words.value(0);
        const QString name = words.value(1);
        const QString value = words.value(2);
        if (verb == QLatin1String("newdoc")) {
            app.central()->addNewDocument();
        } else if (verb == QLatin1String("model")) {
            // The number is the second word of the step, hence name and not value. QComboBox
            // signals only a changed index, so choosing the current model again does nothing.
            app.connectBox()->machineModelCombo->setCurrentIndex(name.toInt());
        } else if (verb == QLatin1String("slider")) {
            app.panel()->laserControlGroupBox->laserSlider->setValue(name.toInt());
        } else if (verb == QLatin1String("click")) {
            auto *button = panel->findChild<QAbstractButton *>(name);
            // A missing widget ends the run with false, which the caller's QVERIFY turns into a
            // failure instead of a null pointer being clicked.
            if (!button)
                return false;
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (verb == QLatin1String("switch") || verb == QLatin1String("key")) {
            auto *box = panel->findChild<MV_QCheckBox *>(name);
            if (!box)
                return false;
            // Space takes the keyboard's way to the switch. The mouse click is aimed at (5, 5),
            // near the top left corner, because mouseClick would otherwise take the widget's
            // centre.
            if (verb == QLatin1String("key"))
                QTest::keyClick(box, Qt::Key_Space);
            else
                QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        } else {
            // Any verb not handled above ends here, so its second word must name a line edit.
            auto *field = panel->findChild<QLineEdit *>(name);
            if (!field)
                return false;
            // With everything selected, the first key typed replaces the old text; with the cursor
            // at the end, keys add to it. Keys arrive one at a time, so "type xValueEdit 25"
            // passes through "2" before "25".
            if (verb == QLatin1String("type"))
                field->selectAll();
            else if (verb == QLatin1String("append"))
                field->end(false);
            if (verb == QLatin1String("return"))
                QTest::keyClick(field, Qt::Key_Return);
            else
                QTest::keyClicks(field, value);
        }
    }
    // True says that every named widget was found, not that it reacted; the callers check the
    // effects. An empty list of steps also gives true.
    return true;
}

// The power travels as one raw byte, not as digits: 70 gives the bytes of "LFe" and 100 those of
// "Lde". Appending a char keeps the zero byte of power 0, where a C string would end.
QByteArray laser(int power)
{
    return QByteArray("L") + char(power) + QByteArray("e");
}

// Takes the messages from index first on. Callers pass the count read before their steps, which
// leaves out what connecting has sent; if nothing has followed, the list is empty.
QList<QByteArray> messagesFrom(const SimulatedMachine &sim, int first)
{
    QList<QByteArray> bytes;
    const QList<SimulatedMachine::Message> all = sim.messages();
    for (int i = first; i < all.size(); ++i)
        bytes.append(all.at(i).bytes);
    return bytes;
}

} // namespace

// Qt Test pairs each test with the function of the same name ending in _data and runs it once per
// row. Tests whose rows depend on the starting state build their own PanelApp; the other
// table-driven ones that need a window reuse the shared one.
class TestPanelControls : public QObject
{
    Q_OBJECT
    // One connected window for the tests whose rows set all the state they read.
    std::unique_ptr<PanelApp> shared;

private slots:
    // Runs once before the tests. If the connection fails here, Qt Test runs none of them, so no
    // row meets a shared window without its machine.
    void initTestCase()
    {
        shared.reset(new PanelApp);
        QVERIFY(shared->connectFromPanel());
    }
    // Destroys the window right after the last test instead of leaving it to the end of the test
    // object.
    void cleanupTestCase() { shared.reset(); }

    void controlsSendTheirMessages_data()
    {
        QTest::addColumn<QStringList>("steps");
        // The length of this list is also the number of messages the test waits for.
        QTest::addColumn<QList<QByteArray>>("expected");
        using L = QList<QByteArray>;
        // Without a stored configuration the panel starts with the built-in model 1: speed 50.
        QTest::newRow("X at start: plus and minus")
            << QStringList{"click plusBtn", "click minusBtn"} << L{"X10.00Y0.00S50e", "X-10.00Y0.00S50e"};
        // Choosing an axis or a distance, typing and Return send nothing, so nine steps give three
        // messages. The typed 2.5 already counts without Return, and distances go out with two
        // decimals.
        QTest::newRow("Y by 100, then typed X distances with and without Return")
            << QStringList{"click yBtn", "click hunBtn", "click minusBtn", "click xBtn", "type xValueEdit 2.5",
                           "click plusBtn", "type xValueEdit 25", "return xValueEdit", "click plusBtn"}
            << L{"X0.00Y-100.00S50e", "X2.50Y0.00S50e", "X25.00Y0.00S50e"};
        // A Z move has its own form, with neither X and Y nor the travel speed.
        QTest::newRow("Z minus 5") << QStringList{"model 2", "click zBtn", "type zValueEdit 5", "click minusBtn"}
                                   << L{"Z-5.00e"};
        // Changing the model sends nothing by itself but changes the speed of the next message:
        // 50, then 100, then 50 again. The jog at the end shows that moves carry the same speed.
        QTest::newRow("travel speed of models 1 and 2")
            << QStringList{"click setSpeedBtn", "model 2", "click setSpeedBtn", "model 1", "click setSpeedBtn",
                           "click plusBtn"}
            << L{"S50e", "S100e", "S50e", "X10.00Y0.00S50e"};
        // The laser starts off at power 0.
        QTest::newRow("laser switch and slider")
            << QStringList{"switch laserSwitchCB", "switch laserSwitchCB", "slider 70", "switch laserSwitchCB",
                           "switch laserSwitchCB", "slider 100", "switch laserSwitchCB", "switch laserSwitchCB",
                           "key laserSwitchCB"}
            << L{laser(0), laser(0), laser(70), laser(0), "Lde", laser(0), laser(0)};
        // Six steps give five messages: the point turns "5" into "5.", which is still power 5, so
        // nothing is sent. The last key makes it "5.5", which rounds to 6.
        QTest::newRow("power typed with the laser on")
            << QStringList{"switch laserSwitchCB", "type powerValueEdit 7", "append powerValueEdit 5",
                           "type powerValueEdit 5", "append powerValueEdit .", "append powerValueEdit 5"}
            << L{laser(0), laser(7), laser(75), laser(5), laser(6)};
        // The Space press after switching off must send R0e and not R1e: partly on counts as off
        // for the machine. The last step of the laser row above expects the same, sending power 0
        // although the slider stands at 100.
        QTest::newRow("rotary on, off, partly on by keyboard")
            << QStringList{"switch rotarySwitchCB", "switch rotarySwitchCB", "key rotarySwitchCB"}
            << L{"R1e", "R0e", "R0e"};
        // These messages are single digits without a closing "e". For the bulb, the first click
        // sends 1 and the second 2; for the Z axis they send 7 and 8.
        QTest::newRow("machine switches")
            << QStringList{"model 2", "click bulbBtn", "click bulbBtn", "click compressorBtn", "click exhaustBtn",
                           "click zAxisBtn", "click zAxisBtn"}
            << L{"1", "2", "3", "5", "7", "8"};
        // With no message expected there is nothing to wait for, so the pause at the end of the
        // test is what would let a stray message show up.
        QTest::newRow("home sends nothing") << QStringList{"click home"} << L{};
    }
    void controlsSendTheirMessages()
    {
        QFETCH(QStringList, steps);
        QFETCH(QList<QByteArray>, expected);
        // Each row gets a fresh window, because its messages depend on the starting axis,
        // distance, speed and laser power, which the previous row's steps have changed.
        PanelApp app;
        PromptRecorder prompts;
        QVERIFY(app.connectFromPanel());
        // Read after connecting, so the connection's own messages are not compared.
        const int first = app.sim->messageCount();
        QVERIFY(runSteps(app, steps));
        // The wait is for a total: if connecting left one message and the row expects three, it
        // waits for the fourth.
        QVERIFY(app.sim->waitForMessages(first + expected.size()));
        // Nothing more follows.
        QTest::qWait(150);
        // Compares whole messages in order, so a missing, extra, merged or swapped one fails.
        QCOMPARE(messagesFrom(*app.sim, first), expected);
        QVERIFY(prompts.messages.isEmpty());
    }

    void jogBoxFollowsAxisAndDistance_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("fields");       // X, Y and Z texts
        QTest::addColumn<QString>("enabledFields");    // X, Y, Z: 1 enabled
        QTest::addColumn<QString>("distances");        // 1, 10, 100: 1 checked
        QTest::addColumn<QString>("jogDistance");
        QTest::addColumn<bool>("upDownArrows");
        QTest::newRow("start") << QStringList{} << QStringList{"10", "0", "0"} << "100" << "010" << "10" << false;
        // The chosen distance stands in the field of the selected axis and the other two show 0.
        // The order of the two clicks does not matter to the result.
        QTest::newRow("Y with 100") << QStringList{"click hunBtn", "click yBtn"} << QStringList{"0", "100", "0"}
                                    << "010" << "001" << "100" << true;
        // The distance outlives the change of axis: 1 is chosen while Z is selected and then
        // appears in the X field.
        QTest::newRow("back to X") << QStringList{"click zBtn", "click oneBtn", "click xBtn"}
                                   << QStringList{"1", "0", "0"} << "100" << "100" << "1" << false;
        QTest::newRow("Y, then a new document") << QStringList{"click yBtn", "newdoc"} << QStringList{"0", "10", "0"}
                                                << "010" << "010" << "10" << true;
        QTest::newRow("X after Y and a new document")
            << QStringList{"click yBtn", "newdoc", "click xBtn"} << QStringList{"10", "0", "0"} << "100" << "010"
            << "10" << false;
        // Clicking the checked button unchecks it and leaves no distance button checked, yet the
        // jog distance stays 10.
        QTest::newRow("checked 10 clicked again") << QStringList{"click tenBtn"} << QStringList{"10", "0", "0"}
                                                  << "100" << "000" << "10" << false;
        QTest::newRow("typed 25") << QStringList{"type xValueEdit 25", "return xValueEdit"}
                                  << QStringList{"25", "0", "0"} << "100" << "000" << "25" << false;
        // A typed distance that equals a button's moves the check there, here from 100 to 10.
        QTest::newRow("typed 10") << QStringList{"click hunBtn", "type xValueEdit 10", "return xValueEdit"}
                                  << QStringList{"10", "0", "0"} << "100" << "010" << "10" << false;
        // The match is by text, not by number: "10.00" checks no button, and the jog distance
        // keeps the text as typed.
        QTest::newRow("typed 10.00") << QStringList{"type xValueEdit 10.00", "return xValueEdit"}
                                     << QStringList{"10.00", "0", "0"} << "100" << "000" << "10.00" << false;
    }
    void jogBoxFollowsAxisAndDistance()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, fields);
        QFETCH(QString, enabledFields);
        QFETCH(QString, distances);
        QFETCH(QString, jogDistance);
        QFETCH(bool, upDownArrows);
        PanelApp app(false);
        // Fixes the model before the steps, so no row depends on the one the panel starts with.
        // Model 2 has the Z axis that "back to X" clicks.
        app.central()->updateMachineModel(2);
        QVERIFY(runSteps(app, steps));
        MotorControlGroupBox *box = app.panel()->motorControlGroupBox;
        // The extra parentheses are needed: the preprocessor would otherwise split the braced list
        // at its commas into further macro arguments.
        QCOMPARE((QStringList{box->xValueEdit->text(), box->yValueEdit->text(), box->zValueEdit->text()}), fields);
        // Puts the states into one string such as "010", so a failed comparison shows at once
        // which control differs.
        auto flags = [](std::initializer_list<bool> values) {
            QString text;
            for (bool v : values)
                text += v ? QLatin1Char('1') : QLatin1Char('0');
            return text;
        };
        QCOMPARE(flags({box->xValueEdit->isEnabled(), box->yValueEdit->isEnabled(), box->zValueEdit->isEnabled()}),
                 enabledFields);
        QCOMPARE(flags({box->oneBtn->isChecked(), box->tenBtn->isChecked(), box->hunBtn->isChecked()}), distances);
        QCOMPARE(app.panel()->motorControlController->jogDistance, jogDistance);
        // QIcon has no comparison of its own, so both icons are drawn at the same size and their
        // pixels compared.
        auto picture = [](const QIcon &icon) { return icon.pixmap(QSize(44, 38)).toImage(); };
        // For Y, minus shows the up arrow and plus the down arrow; for X they show left and right.
        QCOMPARE(picture(box->minusBtn->icon()), picture(*(upDownArrows ? box->upIcon : box->leftIcon)));
        QCOMPARE(picture(box->plusBtn->icon()), picture(*(upDownArrows ? box->downIcon : box->rightIcon)));
    }

    // With no machine port the Connect button is disabled, and it looks it: a faded picture and no
    // glow under the pointer (the grey plug looked as alive as ever and a click did nothing).
    void connectWithoutAPortLooksDisabled()
    {
        PanelApp app(false);
        MV_QToolButton *connectBtn = app.connectBox()->serialConnectBtn;
        // A real port on the computer running the test may enable the button, and then there is no
        // disabled look to check, so the test is skipped, not failed.
        if (connectBtn->isEnabled())
            QSKIP("this computer offers a machine port");
        // Averages the opacity over the whole picture, transparent surroundings included. These
        // weigh equally in both modes, so the ratio still tells how far the disabled picture is
        // faded.
        auto meanAlpha = [connectBtn](QIcon::Mode mode) {
            const QImage image = connectBtn->icon().pixmap(connectBtn->iconSize(), mode).toImage();
            // Each pixel adds up to 255, so 64 bits keep the sum from overflowing whatever the
            // picture's size.
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += qAlpha(image.pixel(x, y));
            return double(sum) / (image.width() * image.height());
        };
        // The disabled picture must have less than half the normal opacity: a normal mean of 120
        // asks for one below 60. An empty picture gives 0/0, which fails the comparison too.
        QVERIFY(meanAlpha(QIcon::Disabled) < 0.5 * meanAlpha(QIcon::Normal));
        QEvent enter(QEvent::Enter);
        // The event is delivered directly and at once, without moving the real pointer, so the
        // glow can be read on the next lines.
        QApplication::sendEvent(connectBtn, &enter);
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(connectBtn->graphicsEffect());
        QVERIFY(shadow);
        QCOMPARE(int(shadow->blurRadius()), connectBtn->normalBlurRadius);
    }

    // While the power is typed, a number within 0 to 100 moves the slider at once; any other text
    // waits for the field to be left (-1 here).
    void powerFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("power");
        QTest::newRow("whole") << "75" << 75;
        QTest::newRow("point just typed") << "5." << 5;
        QTest::newRow("rounded") << "5.5" << 6;
        QTest::newRow("the ends") << "100" << 100;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("above 100") << "130" << -1;
        QTest::newRow("below 0") << "-4" << -1;
        QTest::newRow("no number") << "abc" << -1;
        // QString's number parsing accepts "nan" as a valid double, and every ordering comparison
        // with it is false, so a plain test for below 0 or above 100 would let it through.
        QTest::newRow("nan") << "nan" << -1;
    }
    void powerFromText()
    {
        QFETCH(QString, text);
        QFETCH(int, power);
        // Starts at the value that the rows use for rejected text, so the second comparison also
        // shows that a rejected text leaves the output argument untouched.
        int read = -1;
        QCOMPARE(LaserControlController::powerFromText(text, read), power >= 0);
        QCOMPARE(read, power);
    }

    // A switch report of the machine sets the buttons' look and sends nothing back.
    void switchReportsSetTheButtons_data()
    {
        // True sends the report over the simulated line, false hands it straight to the panel's
        // handler.
        QTest::addColumn<bool>("viaMachine");
        QTest::addColumn<QString>("before");  // bulb, compressor, exhaust, Z axis: 1 checked
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("after");
        // Every button changes here, and the next row changes all four the other way, so a report
        // is seen to set each one both on and off.
        QTest::newRow("1, 0, 1, 0 with its A") << true << "0101" << "b1,0,1,0,A" << "1010";
        QTest::newRow("0, 1, 0, 1 without A") << true << "1010" << "b0,1,0,1," << "0101";
        // "2" and "x" leave bulb and compressor checked, while the valid 0 and 1 after them still
        // count: 1111 becomes 1101.
        QTest::newRow("other characters change nothing") << true << "1111" << "b2,x,0,1,A" << "1101";
        QTest::newRow("B") << false << "0000" << "B" << "1000";
        QTest::newRow("b") << false << "1111" << "b" << "0111";
        QTest::newRow("Z") << false << "0000" << "Z" << "0001";
        // A letter counts only when it is the whole report: "B" alone switches the bulb on, "BC"
        // changes nothing.
        QTest::newRow("two letters") << false << "0000" << "BC" << "0000";
        QTest::newRow("other letter") << false << "1111" << "x" << "1111";
        QTest::newRow("empty") << false << "0101" << "" << "0101";
    }
    void switchReportsSetTheButtons()
    {
        QFETCH(bool, viaMachine);
        QFETCH(QString, before);
        QFETCH(QString, report);
        QFETCH(QString, after);
        PanelApp &app = *shared;
        StateButtonGB *states = app.panel()->stateButtonGB();
        // The order must match the digits of the before and after strings, which are read by
        // position.
        const QList<QAbstractButton *> buttons{states->bulbBtn, states->compressorBtn, states->exhaustBtn,
                                               states->zAxisBtn};
        for (int i = 0; i < 4; ++i)
            buttons[i]->setChecked(before.at(i) == QLatin1Char('1'));
        auto look = [&buttons] {
            QString text;
            for (QAbstractButton *b : buttons)
                text += b->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
            return text;
        };
        // Taken after the buttons are put into their starting state, just before the report.
        const int sent = app.sim->messageCount();
        if (viaMachine) {
            app.sim->send(report.toLatin1());
            // The report arrives through the event loop, so the look is polled. Each row sent this
            // way ends in a look different from its start, so the check cannot pass before the
            // report has worked.
            QTRY_COMPARE(look(), after);
        } else {
            app.panel()->onButtonStateReceived(report);
            QCOMPARE(look(), after);
        }
        // Gives an answer to the report time to reach the simulated machine before the count is
        // compared.
        QTest::qWait(100);
        QCOMPARE(app.sim->messageCount(), sent);
    }

    void machineModelShapesThePanel_data()
    {
        QTest::addColumn<QList<int>>("models");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<bool>("zEnabled");
        QTest::addColumn<bool>("proWidgets");  // WiFi, send to the card, the machine switches
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("comboIndex");
        // Each row starts from the Pro model.
        QTest::newRow("pro") << QList<int>{} << "100" << true << true << "Vantrel Pro" << 2;
        // The basic model leaves the travel speed alone, so the 100 comes from the Pro model set
        // before it. The row "basic keeps the speed" goes through Plus and therefore ends with 50.
        QTest::newRow("basic") << QList<int>{0} << "100" << false << false << "Vantrel Basic" << 0;
        QTest::newRow("plus") << QList<int>{1} << "50" << true << false << "Vantrel Plus" << 1;
        QTest::newRow("basic keeps the speed") << QList<int>{1, 0} << "50" << false << false << "Vantrel Basic" << 0;
        // An unknown number leaves speed, buttons and name as the Pro model set them; only the
        // combo changes, to no selection.
        QTest::newRow("unknown") << QList<int>{7} << "100" << true << true << "Vantrel Pro" << -1;
    }
    void machineModelShapesThePanel()
    {
        QFETCH(QList<int>, models);
        QFETCH(QString, speed);
        QFETCH(bool, zEnabled);
        QFETCH(bool, proWidgets);
        QFETCH(QString, name);
        QFETCH(int, comboIndex);
        PanelApp &app = *shared;
        // The shared window still has the previous row's model, so every row first goes back to 2:
        // {1, 0} runs as 2, 1, 0.
        models.prepend(2);
        for (int model : models)
            app.panel()->updateMachineModel(model);
        MachinePanelController *panel = app.panel();
        QCOMPARE(panel->motorControlGroupBox->travelSpeedCombo->currentText(), speed);
        QCOMPARE(panel->motorControlGroupBox->zBtn->isEnabled(), zEnabled);
        // isHidden() asks about the widget's own state. isVisible() would also be false when a
        // parent, such as a page not on show, is hidden.
        QCOMPARE(!app.tabs()->pathPlanningWidget->wifiBtn->isHidden(), proWidgets);
        QCOMPARE(!app.runWidget()->sendToHW->isHidden(), proWidgets);
        QCOMPARE(!panel->stateButtonGB()->isHidden(), proWidgets);
        QCOMPARE(panel->machineDisconnectGroupBox->modelName, name);
        QCOMPARE(app.connectBox()->machineModelCombo->currentIndex(), comboIndex);
    }

    // A model chosen in the panel reaches the machine and the documents, and comes back to the
    // panel once without choosing again.
    void modelChosenInThePanel()
    {
        PanelApp app(false);
        // Listens before the choice is made, so that a second signal caused by the model coming
        // back to the panel would be counted as well.
        QSignalSpy chosen(app.panel()->machineConnectController, &MachineConnectController::machineModelChanged);
        app.connectBox()->machineModelCombo->setCurrentIndex(2);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toInt(), 2);
        QCOMPARE(app.window->machine->machineModel, 2);
        QCOMPARE(app.window->machine->workAreaWidth, 1300.0);
        // The bed of the open document takes its width from the same model: 1300, as in the
        // machine's work area.
        QCOMPARE(app.central()->currentScene->bedRect.size(), QSizeF(1300, 920));
        QCOMPARE(app.panel()->motorControlGroupBox->travelSpeedCombo->currentText(), QStringLiteral("100"));
        QVERIFY(!app.runWidget()->sendToHW->isHidden());
    }
};

// The .moc file included below holds the meta-object code of the class. It is needed because the
// Q_OBJECT class is declared in a source file and not in a header.
VT_REGISTER_TEST(TestPanelControls);
#include "tst_panelcontrols.moc"
