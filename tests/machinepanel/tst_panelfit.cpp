// The machine panel on a full window: with the tallest page (the Pro model connected, the run
// times shown after a job) and the selection's position box above it, the jog pad's buttons and
// fields keep their size and never lie on one another.
#include "canvas/mv_selectionpropertywidget.h"
#include "machinepanelfixture.h"
#include "model/mv_drawingitem.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"

#include <QGridLayout>
#include <QLineEdit>

class TestPanelFit : public QObject
{
    Q_OBJECT
private slots:
    void jogPadStaysWholeUnderTheSelectionBox_data()
    {
        QTest::addColumn<int>("selected");
        // One object shows the position box; several add the alignment row as well.
        QTest::newRow("one object") << 1;
        QTest::newRow("several objects") << 3;
    }
    void jogPadStaysWholeUnderTheSelectionBox()
    {
        QFETCH(int, selected);
        PanelApp app;
        PromptRecorder prompts;
        QVERIFY(app.sim->isValid());
        QTest::mouseClick(app.tabs()->settingsAndMachineWidget->machineBtn, Qt::LeftButton);
        app.connectBox()->machineModelCombo->setCurrentIndex(2);
        QVERIFY(app.connectFromPanel());
        QVERIFY(app.panel()->machineDisconnectGroupBox->connectionLabel->text().contains(QLatin1String("Vantrel Pro")));

        // A finished job leaves the run times on the panel.
        app.sim->send("p100e");
        QTRY_VERIFY(app.panel()->machineDisplayGroupBox->isVisible());

        for (int i = 0; i < selected; ++i) {
            QPainterPath square;
            square.addRect(QRectF(20 + 40 * i, 20, 30, 30));
            app.central()->currentScene->addDrawingItem(square, QStringLiteral("square"))->setSelected(true);
        }
        MV_SelectionPropertyWidget *selectionBox = app.tabs()->selectionPropertyWidget;
        QTRY_VERIFY(selectionBox->isVisible());
        QCOMPARE(selectionBox->alignTools->isVisible(), selected > 1);

        const QString name = selected > 1 ? QStringLiteral("several") : QStringLiteral("one");
        for (const char *theme : {"Black", "White"}) {
            app.window->controller->themeSelectionChanged(QLatin1String(theme));
            app.saveShot(QStringLiteral("machine-panel-fit-%1-%2.png").arg(name, QLatin1String(theme)));
        }

        MotorControlGroupBox *motor = app.controlBox()->motorControlGroupBox;
        const QList<QWidget *> pad{motor->xBtn,    motor->yBtn,       motor->zBtn,       motor->minusBtn,
                                   motor->home,    motor->plusBtn,    motor->oneBtn,     motor->tenBtn,
                                   motor->hunBtn,  motor->xValueEdit, motor->yValueEdit, motor->zValueEdit};
        for (QWidget *control : pad) {
            // What the pad's layout asks for the control: its fixed size, or else its size hint's minimum.
            const QSize needed = motor->jogLayout->itemAt(motor->jogLayout->indexOf(control))->minimumSize();
            QVERIFY2(control->width() >= needed.width() && control->height() >= needed.height(),
                     qPrintable(QStringLiteral("%1 is %2x%3, needs %4x%5")
                                    .arg(control->objectName())
                                    .arg(control->width())
                                    .arg(control->height())
                                    .arg(needed.width())
                                    .arg(needed.height())));
            QVERIFY2(motor->rect().contains(control->geometry()), qPrintable(control->objectName()));
        }
        for (int a = 0; a < pad.size(); ++a)
            for (int b = a + 1; b < pad.size(); ++b)
                QVERIFY2(!pad[a]->geometry().intersects(pad[b]->geometry()),
                         qPrintable(pad[a]->objectName() + QLatin1String(" on ") + pad[b]->objectName()));

        // Every box from the pad up to the panel gets at least the height its contents need.
        for (QWidget *box : std::initializer_list<QWidget *>{motor, app.controlBox(), app.panel()->machineWidget})
            QVERIFY2(box->height() >= box->minimumSizeHint().height(), box->metaObject()->className());
        QVERIFY(prompts.messages.isEmpty());
    }
};

VT_REGISTER_TEST(TestPanelFit);
#include "tst_panelfit.moc"
