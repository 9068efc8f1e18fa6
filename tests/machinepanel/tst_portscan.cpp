// The port list of the connect box: which ports are the machine's, the reload and the device
// overview, with the list given by a replaced provider.
#include "machinepanel/machineconnectioncontrollers.h"
#include "machinepanel/portscan.h"
#include "machinepanelfixture.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"

namespace {

// Checks how a list of serial ports becomes the names offered for connecting, the text of the
// device overview and the state of the connect box. The first tests pass hand-made entries
// straight to machinePortNames and deviceOverviewText. The last two run the whole panel, with
// PortListOverride standing in for the system's port list, so the result does not depend on what
// is plugged into the computer. The override has to exist before the PanelApp, which may already
// read the list while it starts.
SerialPortEntry usbPort(const QString &name, quint16 vendor, quint16 product, bool busy = false)
{
    SerialPortEntry entry;
    entry.portName = name;
    entry.systemLocation = QStringLiteral("/dev/") + name;
    entry.hasVendorId = entry.hasProductId = true;
    entry.vendorId = vendor;
    entry.productId = product;
    entry.busy = busy;
    return entry;
}

// Leaves the vendor and product flags at their defaults, which the rows below count on to mean a
// port without USB ids.
SerialPortEntry plainPort(const QString &name)
{
    SerialPortEntry entry;
    entry.portName = name;
    entry.systemLocation = QStringLiteral("/dev/") + name;
    return entry;
}

// Replaces the port list for the life of the object.
struct PortListOverride
{
    QList<SerialPortEntry> ports;
    PortListOverride()
    {
        // The lambda holds this and reads ports at each call, so a test can change the list
        // between two reloads without installing the provider again.
        setSerialPortProvider([this] { return ports; });
    }
    // The installed lambda points into this object, so it has to be replaced before the object is
    // gone.
    ~PortListOverride() { setSerialPortProvider({}); }
};

} // namespace

// Needed for the list to serve as a test data column, and it has to stand at global scope, outside
// the unnamed namespace.
Q_DECLARE_METATYPE(QList<SerialPortEntry>)

class TestPortScan : public QObject
{
    Q_OBJECT
private slots:
    void machinePortsAreListed_data()
    {
        QTest::addColumn<QList<SerialPortEntry>>("ports");
        QTest::addColumn<QStringList>("names");
        SerialPortEntry extra = plainPort(QStringLiteral("/dev/pts/7"));
        // plainPort puts /dev/ in front of the name, which would give /dev//dev/pts/7 here, so
        // both fields are set again to the full path.
        extra.portName = extra.systemLocation = QStringLiteral("/dev/pts/7");
        extra.extra = true;
        SerialPortEntry vendorOnly = usbPort(QStringLiteral("ttyUSB3"), 0x1A86, 0x7523);
        // The product number itself stays in the entry, so this row fails if the code compares
        // numbers without looking at the flag.
        vendorOnly.hasProductId = false;
        // The names come out in the order of the input, not grouped by kind of bridge.
        QTest::newRow("the three bridges in system order")
            << QList<SerialPortEntry>{usbPort("ttyACM0", 0x0483, 0x5740), usbPort("ttyUSB0", 0x1A86, 0x7523),
                                      usbPort("ttyUSB1", 0x0403, 0x6001)}
            << QStringList{"ttyACM0", "ttyUSB0", "ttyUSB1"};
        QTest::newRow("held by another program") << QList<SerialPortEntry>{usbPort("ttyUSB0", 0x1A86, 0x7523, true)}
                                                 << QStringList{};
        QTest::newRow("no USB ids") << QList<SerialPortEntry>{plainPort("ttyS0")} << QStringList{};
        QTest::newRow("only a vendor id") << QList<SerialPortEntry>{vendorOnly} << QStringList{};
        // Vendor and product count only as a pair: the first port has a known vendor with another
        // product, the second joins the vendor of one bridge to the product of another.
        QTest::newRow("another bridge") << QList<SerialPortEntry>{usbPort("ttyUSB0", 0x1A86, 0x5523),
                                                                  usbPort("ttyUSB1", 0x0403, 0x7523)}
                                        << QStringList{};
        // The extra flag lets a path through without USB ids, while the plain port beside it is
        // still dropped.
        QTest::newRow("extra device path") << QList<SerialPortEntry>{plainPort("ttyS0"), extra}
                                           << QStringList{"/dev/pts/7"};
    }
    void machinePortsAreListed()
    {
        QFETCH(QList<SerialPortEntry>, ports);
        QFETCH(QStringList, names);
        QCOMPARE(machinePortNames(ports), names);
    }

    void deviceOverview_data()
    {
        QTest::addColumn<QList<SerialPortEntry>>("ports");
        QTest::addColumn<bool>("inDialout");
        QTest::addColumn<QStringList>("mentions");
        QTest::addColumn<QStringList>("absent");
        SerialPortEntry locked = usbPort("ttyUSB0", 0x1A86, 0x7523);
        locked.accessible = false;
        // The expected text for ttyS0 would also be found in a line that goes on with the machine
        // mark, so the marked form is listed as absent too.
        QTest::newRow("machine marked, other not")
            << QList<SerialPortEntry>{usbPort("ttyUSB0", 0x1A86, 0x7523), plainPort("ttyS0")} << true
            << QStringList{"ttyUSB0 (/dev/ttyUSB0)  USB 1A86:7523  - the machine", "ttyS0 (/dev/ttyS0)  no USB ids"}
            << QStringList{"ttyS0 (/dev/ttyS0)  no USB ids  - the machine", "dialout"};
        QTest::newRow("not in dialout") << QList<SerialPortEntry>{locked} << false
                                        << QStringList{"you may not open it", "not in the dialout group"}
                                        << QStringList{};
        // A user already in the group gets no hint about it, since joining would not help.
        QTest::newRow("in dialout, device refused") << QList<SerialPortEntry>{locked} << true
                                                    << QStringList{"you may not open it"}
                                                    << QStringList{"dialout"};
        // A busy machine port keeps its mark here, although machinePortNames leaves it out of the
        // list to connect to.
        QTest::newRow("busy") << QList<SerialPortEntry>{usbPort("ttyUSB0", 0x0403, 0x6001, true)} << true
                              << QStringList{"0403:6001  - the machine, in use by another program"} << QStringList{};
        QTest::newRow("none") << QList<SerialPortEntry>{} << true << QStringList{"No serial ports were found."}
                              << QStringList{};
    }
    void deviceOverview()
    {
        QFETCH(QList<SerialPortEntry>, ports);
        QFETCH(bool, inDialout);
        QFETCH(QStringList, mentions);
        QFETCH(QStringList, absent);
        const QString text = deviceOverviewText(ports, inDialout);
        // Only parts of the text are compared, so a failure prints all of it.
        for (const QString &m : mentions)
            QVERIFY2(text.contains(m), qPrintable(text));
        for (const QString &a : absent)
            QVERIFY2(!text.contains(a), qPrintable(text));
    }

    // No machine at start: nothing to connect to; a reload finds the machines plugged in since,
    // the first is current and the connected page will name it.
    void reloadFindsPortsPluggedInLater()
    {
        // Declared before the app, so it is in place when the window is built and is destroyed
        // after it.
        PortListOverride list;
        PanelApp app(false);
        MachineConnectGroupBox *box = app.connectBox();
        QCOMPARE(box->serialCombo->count(), 0);
        QVERIFY(!box->serialConnectBtn->isEnabled());

        // Two of the four are dropped, ttyS0 for its missing ids and ttyUSB1 because it is busy,
        // which leaves ttyUSB0 first and ttyACM0 second.
        list.ports = {plainPort("ttyS0"), usbPort("ttyUSB0", 0x1A86, 0x7523), usbPort("ttyUSB1", 0x0403, 0x6001, true),
                      usbPort("ttyACM0", 0x0483, 0x5740)};
        QTest::mouseClick(box->serialRefreshBtn, Qt::LeftButton);
        QCOMPARE(box->serialCombo->count(), 2);
        QCOMPARE(box->serialCombo->itemText(0), QStringLiteral("ttyUSB0"));
        QCOMPARE(box->serialCombo->itemText(1), QStringLiteral("ttyACM0"));
        QVERIFY(box->serialConnectBtn->isEnabled());
        // Model 1 makes the label name the plus model together with the combo's current port.
        app.panel()->updateMachineModel(1);
        QCOMPARE(app.panel()->machineDisconnectGroupBox->connectionLabel->text(),
                 QStringLiteral("<strong>Vantrel Plus</strong> in ttyUSB0"));

        list.ports.clear();
        QTest::mouseClick(box->serialRefreshBtn, Qt::LeftButton);
        QCOMPARE(box->serialCombo->count(), 0);
        QVERIFY(!box->serialConnectBtn->isEnabled());
        // No model update comes between the reload and this check, so the reload itself has to
        // take the old port out of the label.
        QCOMPARE(app.panel()->machineDisconnectGroupBox->connectionLabel->text(),
                 QStringLiteral("<strong>Vantrel Plus</strong> in "));
    }

    void deviceButtonShowsThePorts()
    {
        PortListOverride list;
        list.ports = {usbPort("ttyUSB0", 0x1A86, 0x7523)};
        PanelApp app(false);
        // Has to exist before the click, so that the message the button brings up is recorded.
        PromptRecorder prompts;
        QTest::mouseClick(app.connectBox()->serialDeviceManagerBtn, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Serial Ports"));
        QVERIFY(prompts.messages.first().text.contains(QStringLiteral("ttyUSB0 (/dev/ttyUSB0)  USB 1A86:7523  - the machine")));
    }
};

VT_REGISTER_TEST(TestPortScan);
#include "tst_portscan.moc"
