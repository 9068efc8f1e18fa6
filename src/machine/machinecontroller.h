#pragma once
// The single place where the application talks to the machine over the serial link: it turns
// panel actions and job requests into messages, queues them for the serial thread, and follows
// the machine's replies (acknowledgements, switch states, progress, positions, errors).
#include "machine/machinestatus.h"
#include "model/laserranges.h"

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSerialPort>
#include <QString>
#include <QTimer>

class CentralWindow;
class Machine;
class MainWindow;
class MainWindowController;
class MV_QSerialPort;
class QWidget;

class MachineController : public QObject
{
    Q_OBJECT
public:
    // Takes the main window, its Machine and its CentralWindow from the controller (also the
    // QObject parent) and connects the machine panel's controllers and the central controller.
    explicit MachineController(MainWindowController *parent);
    // The link alone, for callers without a main window: boxes get the given parents.
    MachineController(Machine *machine, QWidget *mainWindow, QWidget *centralWindow, QObject *parent = nullptr);
    ~MachineController() override;

    MainWindowController *mainWindowController = nullptr;
    QWidget *mainWindow = nullptr;    // parent of the error box
    QWidget *centralWindow = nullptr; // parent of the range-error box
    Machine *machine = nullptr;
    MV_QSerialPort *serialPort = nullptr;

    // How long a report without its end waits for the rest, in milliseconds.
    static constexpr int unfinishedReplyWaitMs = 50;
    // A report without its end is waiting for the rest.
    bool awaitingReplyEnd() const { return unfinishedReplyTimer.isActive(); }

signals:
    void machineConnectedSignal(MachineModel machineModel);
    void machineDisconnectedSignal();
    void sdWrittenSignal();
    void displayProgressSignal(int);
    // The machine's progress report of a run, in per cent.
    void run_ProgressValue(int);
    void btnStateChanged(QString);
    void getXYposistion(QString, QString);
    void lastRunPosition(QString, QString);

public slots:
    void serialPortConnect(QString currentPortName);
    void serialPortDisconnect();
    void goHome();
    void setSpeed(int speed);
    void setLaserPower(int power);
    void onRotaryStateChanged(int checkedState);
    void moveAbsXY(QPointF xyDistance, int speed);
    void moveXY(QPointF xyDistance, int speed);
    void moveZ(double zDistance);
    void sendStateButton(int stateButton);
    void boxProcess(QRectF rect, double power, double speed);
    void runProcess(QString fullRunData);
    void sendFileViaSerialPort(QRectF rect, QString fullRunData);
    void onEndProcess();
    void onSerialErrorOccured(QSerialPort::SerialPortError errorCode);
    void onErrorOccured(QString errorStr);

private slots:
    void updateMachineStatus();
    void readDataFromSerial(QString dataStr);
    // The central controller's frame request carries power and speed as integers.
    void onBoxProcessSignal(QRectF rect, int power, int speed);
    void flushUnfinishedReply();

private:
    // Whether the machine takes the value; a value it cannot take is logged and not sent.
    static bool takes(laserranges::Field field, double value);
    void connectPort();
    void connectNeighbours();
    void sendSerialData(const QString &message);
    void sendJob(const QString &caller, const QString &header, const QString &stream);
    void handleReply(const QString &reply);
    // The status a reply reports, unless a disconnection is under way.
    void setReportedStatus(int status);
    void handleAcknowledgement();
    void reportPortNotOpened();

    bool processRunning = false;
    bool linkClosed = false;
    QString unfinishedReply;
    QTimer unfinishedReplyTimer;
};
