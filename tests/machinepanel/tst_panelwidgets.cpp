// The machine panel's widgets on their own: the run times, the sizes that follow the screen,
// the model pictures and names and the connection label.
#include "machinepanel/machinewidget.h"
#include "testregistry.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"

#include <QSignalSpy>
#include <QTest>

// Gives single panel boxes and the size functions known values and compares the resulting label
// texts, pictures and pixel sizes. A test with a _data twin runs once per row of that table, and
// QFETCH finds the columns by name, so name and type must agree on both sides. The tests that need
// a box make a new one on the stack, so no state passes from one row to the next.
class TestPanelWidgets : public QObject
{
    Q_OBJECT
private slots:
    void runTimes_data()
    {
        QTest::addColumn<double>("overall");
        QTest::addColumn<double>("item");
        QTest::addColumn<long>("totalElapsed");
        QTest::addColumn<long>("itemElapsed");
        QTest::addColumn<QStringList>("labels");  // total elapsed, total remaining, item elapsed, item remaining
        const long hms = ((1 * 60 + 2) * 60 + 3) * 1000L;
        // Remaining time is scaled from the elapsed time and the percentage done: at 50 % it
        // equals the elapsed time, and at 25 % after 61 s it is 61 * 75 / 25 = 183 s, shown as
        // 00:03:03.
        QTest::newRow("half and a quarter") << 50.0 << 25.0 << hms << 61000L
                                            << QStringList{"01:02:03", "01:02:03", "00:01:01", "00:03:03"};
        // Hours neither wrap into days nor stop at two digits. At 100 % the remaining time is
        // zero, even for an item with no elapsed time.
        QTest::newRow("over 99 hours") << 100.0 << 100.0 << 123L * 3600000L << 0L
                                       << QStringList{"123:00:00", "00:00:00", "00:00:00", "00:00:00"};
        // With 0 % done there is no rate to scale from, so the remaining times show dashes, not
        // zero.
        QTest::newRow("nothing done yet") << 0.0 << 0.0 << 5000L << 0L
                                          << QStringList{"00:00:05", "--:--:--", "00:00:00", "--:--:--"};
    }
    void runTimes()
    {
        QFETCH(double, overall);
        QFETCH(double, item);
        QFETCH(long, totalElapsed);
        QFETCH(long, itemElapsed);
        QFETCH(QStringList, labels);
        MachineDisplayGroupBox box;
        box.updateRunProgress(overall, item, totalElapsed, itemElapsed);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QStringList{box.totalElapsedLabel->text(), box.totalRemainingLabel->text(),
                              box.itemElapsedLabel->text(), box.itemRemainingLabel->text()}),
                 labels);
    }

    void sizesFollowTheScreen_data()
    {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<int>("buttonHeight");
        QTest::addColumn<int>("gridSpacing");
        QTest::addColumn<int>("wideSpacing");
        // The two rows sit on both sides of the step: 800 still gets the small sizes, 801 the
        // large ones.
        QTest::newRow("800 high") << 800 << 36 << 6 << 10;
        QTest::newRow("801 high") << 801 << 38 << 10 << 20;
    }
    void sizesFollowTheScreen()
    {
        QFETCH(int, screenHeight);
        QFETCH(int, buttonHeight);
        QFETCH(int, gridSpacing);
        QFETCH(int, wideSpacing);
        QCOMPARE(machinepanel::jogButtonHeight(screenHeight), buttonHeight);
        QCOMPARE(machinepanel::gridSpacing(screenHeight), gridSpacing);
        QCOMPARE(machinepanel::wideSpacing(screenHeight), wideSpacing);
    }

    void disconnectBoxNamesTheModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("label");
        QTest::newRow("basic on COM5") << 0 << "COM5" << "<strong>Vantrel Basic</strong> in COM5";
        QTest::newRow("plus, no port") << 1 << "" << "<strong>Vantrel Plus</strong> in ";
        QTest::newRow("pro") << 2 << "ttyUSB0" << "<strong>Vantrel Pro</strong> in ttyUSB0";
        QTest::newRow("unknown shows pro") << 7 << "ttyUSB0" << "<strong>Vantrel Pro</strong> in ttyUSB0";
        // The label is rich text, so the port name has to be escaped or its <b> would act as a
        // tag.
        QTest::newRow("markup in a port name stays text")
            << 1 << "/dev/<b>x" << "<strong>Vantrel Plus</strong> in /dev/&lt;b&gt;x";
    }
    void disconnectBoxNamesTheModel()
    {
        QFETCH(int, model);
        QFETCH(QString, port);
        QFETCH(QString, label);
        MachineDisconnectGroupBox box;
        box.buildUi();
        // The port goes in before the model because the label is read straight after
        // setMachineModel.
        box.portName = port;
        box.setMachineModel(model);
        QCOMPARE(box.connectionLabel->text(), label);
        // Any model other than 0 or 1 expects the pro picture, which covers the row with 7.
        const QPixmap &expected = model == 0 ? box.basicPicture : model == 1 ? box.plusPicture : box.proPicture;
        QCOMPARE(box.pictureLabel->pixmap(Qt::ReturnByValue).toImage(), expected.toImage());
    }

    void connectBoxShowsTheModel()
    {
        MachineConnectGroupBox box;
        box.buildUi();
        // Attached after buildUi, so signals sent while the combo is being filled are not counted.
        QSignalSpy changed(box.machineModelCombo, QOverload<int>::of(&QComboBox::currentIndexChanged));
        box.setMachineModel(0);
        QCOMPARE(box.machineModelCombo->currentIndex(), 0);
        QCOMPARE(box.pictureLabel->pixmap(Qt::ReturnByValue).toImage(), box.basicPicture.toImage());
        // Another value leaves the picture as it was; the combo's signals stay blocked.
        box.setMachineModel(7);
        QCOMPARE(box.pictureLabel->pixmap(Qt::ReturnByValue).toImage(), box.basicPicture.toImage());
        QCOMPARE(changed.count(), 0);
    }
};

VT_REGISTER_TEST(TestPanelWidgets);
#include "tst_panelwidgets.moc"
