/*
 * Carries on the conversation with the machine. A command slot formats its text, appends it to the
 * port's queue and emits serialPortWriteSignal; the port writes one message and normally holds the
 * next until handleAcknowledgement has dealt with an "A". Incoming text reaches
 * updateMachineStatus, is cut by splitReplies and goes through handleReply to the acknowledgement
 * logic, a status change or readDataFromSerial. Both directions share machine->machineStatus,
 * which also decides whether an "A" confirms a connection, a disconnection or an ordinary message.
 * serialPortConnect has to come before other commands, since it empties the queue.
 */
#include "machine/machinecontroller.h"

#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "app/prompt.h"
#include "canvas/centralwindow.h"
#include "controller/centralwindowcontroller.h"
#include "machine/machine.h"
#include "machine/machinemessages.h"
#include "machine/machinereplies.h"
#include "machine/mv_qserialport.h"
#include "machinepanel/joglasercontrollers.h"
#include "machinepanel/machineconnectioncontrollers.h"
#include "machinepanel/machinepanelcontroller.h"
#include "machinepanel/machinewidget.h"
#include "model/laserranges.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qpushbutton.h"

#include <QAbstractButton>
#include <QDebug>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Delegates the link setup, then wires the panels. The main window and the central window
// controller with its panel controllers must already exist, because they are dereferenced here.
MachineController::MachineController(MainWindowController *parent)
    : MachineController(parent->mainWindow->machine, parent->mainWindow, nullptr, parent)
{
    // Has to be set before connectNeighbours, which reaches the central controller through it.
    mainWindowController = parent;
    connectNeighbours();
}

MachineController::MachineController(Machine *machine, QWidget *mainWindow, QWidget *centralWindow, QObject *parent)
    : QObject(parent)
    , mainWindow(mainWindow)
    , centralWindow(centralWindow)
    , machine(machine)
    , serialPort(machine ? machine->serialPort : nullptr)
{
    // Single-shot, so an unfinished report is flushed once and the timer then rests until
    // updateMachineStatus starts it again.
    unfinishedReplyTimer.setSingleShot(true);
    unfinishedReplyTimer.setInterval(unfinishedReplyWaitMs);
    connect(&unfinishedReplyTimer, &QTimer::timeout, this, &MachineController::flushUnfinishedReply);
    connectPort();
}

MachineController::~MachineController()
{
    // Leaving the program with the link up tells the machine; a closed port needs no box.
    if (serialPort && serialPort->isPortOpen())
        serialPortDisconnect();
}

void MachineController::connectPort()
{
    if (!serialPort)
        return;
    // The port emits this once for each block it puts on its read stack, which is why
    // updateMachineStatus takes just one entry per call.
    connect(serialPort, &MV_QSerialPort::serialPortReadSignal, this, &MachineController::updateMachineStatus);
    connect(serialPort, &MV_QSerialPort::serialPortErrorSignal, this, &MachineController::onSerialErrorOccured);
    // QSerialPort has an errorOccurred of its own that carries an error code; QOverload picks the
    // one with a text.
    connect(serialPort, QOverload<QString>::of(&MV_QSerialPort::errorOccurred), this,
            &MachineController::onErrorOccured);
}

// The machine panel's controllers and boxes and the central controller's job requests, each
// wired by type: a missing or renamed piece is a build error, not a dead button.
void MachineController::connectNeighbours()
{
    CentralWindowController *central = mainWindowController->centralWindowController;
    MachinePanelController *panel = central->machinePanelController;
    // Replaces the null passed by the delegating constructor, so that the range-error box gets its
    // parent.
    centralWindow = central->centralWindow;

    connect(panel->machineConnectController, &MachineConnectController::machineConnect, this,
            &MachineController::serialPortConnect);
    connect(panel->machineDisconnectController, &MachineDisconnectController::machineDisconnect, this,
            &MachineController::serialPortDisconnect);
    MotorControlController *motor = panel->motorControlController;
    connect(motor, &MotorControlController::setSpeed, this, &MachineController::setSpeed);
    connect(motor, &MotorControlController::moveXY, this, &MachineController::moveXY);
    connect(motor, &MotorControlController::moveZ, this, &MachineController::moveZ);
    connect(panel->motorControlGroupBox->home, &QAbstractButton::clicked, this, &MachineController::goHome);
    connect(panel->rotaryGroupBox->rotarySwitchCB, &QCheckBox::stateChanged, this,
            &MachineController::onRotaryStateChanged);
    connect(panel->laserControlController, &LaserControlController::powerChange, this,
            &MachineController::setLaserPower);
    connect(panel, &MachinePanelController::stateButtonChanged, this, &MachineController::sendStateButton);
    connect(this, &MachineController::machineConnectedSignal, panel, &MachinePanelController::onMachineConnected);
    connect(this, &MachineController::machineDisconnectedSignal, panel,
            &MachinePanelController::onMachineDisconnected);
    connect(this, &MachineController::btnStateChanged, panel, &MachinePanelController::onButtonStateReceived);
    connect(this, &MachineController::run_ProgressValue, panel, &MachinePanelController::progressDataReceived);

    // Queued, so the code that emits the request finishes first and the job is prepared later from
    // the event loop.
    connect(central, &CentralWindowController::runProcessSignal, this, &MachineController::runProcess,
            Qt::QueuedConnection);
    connect(central, &CentralWindowController::sendToHWSignal, this, &MachineController::sendFileViaSerialPort);
    connect(central, &CentralWindowController::boxProcessSignal, this, &MachineController::onBoxProcessSignal);
}

// ---- messages to the machine ----

void MachineController::reportPortNotOpened()
{
    // Sent through the port's own signal, so the connection made in connectPort brings it to
    // onErrorOccured, which also resets the status and announces a disconnection.
    emit serialPort->errorOccurred(QStringLiteral("Serialport %1 is not opened. ").arg(serialPort->currentPortName()));
}

void MachineController::sendSerialData(const QString &message)
{
    qDebug() << "MachineController::sendSerialData:: " << message;
    // The message is queued even when the port turns out to be closed; it is then discarded by
    // resetLink at the next connect.
    serialPort->queueMessage(message);
    if (!serialPort->isPortOpen()) {
        reportPortNotOpened();
        return;
    }
    // The port writes it at once when nothing is outstanding, else after the next "A".
    emit serialPort->serialPortWriteSignal();
}

void MachineController::serialPortConnect(QString currentPortName)
{
    // A failed open is already reported by the port through errorOccurred, so this only leaves.
    if (!serialPort->openPort(currentPortName))
        return;
    // Must come before the connect message is queued: it clears the queue and the count of
    // outstanding messages. In the other order "*" would be deleted, and an old count would hold
    // it back.
    serialPort->resetLink();
    unfinishedReply.clear();
    unfinishedReplyTimer.stop();
    // Connecting while a disconnect is still pending must connect, not close again.
    machine->machineStatus = NotConnected;
    sendSerialData(MachineMessages::connectMessage());
}

void MachineController::serialPortDisconnect()
{
    if (!serialPort->isPortOpen()) {
        reportPortNotOpened();
        return;
    }
    // Set before "#" is queued. From here on sendJob refuses jobs and setReportedStatus ignores
    // reports, and the port does not replace this value with WaitingForAck when it writes.
    machine->machineStatus = Disconnecting;
    qDebug() << "MachineController::sendSerialData:: " << MachineMessages::disconnectMessage();
    // Drops waiting commands but keeps the remaining entries of a job ahead of "#", which the
    // machine would otherwise take as job data.
    serialPort->queueDisconnect(MachineMessages::disconnectMessage());
    emit serialPort->serialPortWriteSignal();
    // The panel is told at once, while the port stays open until handleAcknowledgement sees the
    // "A" that belongs to "#".
    emit machineDisconnectedSignal();
}

void MachineController::goHome()
{
}

bool MachineController::takes(laserranges::Field field, double value)
{
    // The last guard of the jog pad, the laser test and the frame: their fields pass on only
    // values within range, and no other reaches the machine.
    if (laserranges::rangeOf(field).holds(value))
        return true;
    qWarning() << "MachineController: not sent," << laserranges::nameOf(field) << value << "is out of range";
    return false;
}

void MachineController::setSpeed(int speed)
{
    if (takes(laserranges::Field::JogSpeed, speed))
        sendSerialData(MachineMessages::speedMessage(speed));
}

void MachineController::setLaserPower(int power)
{
    if (takes(laserranges::Field::LaserTestPower, power))
        sendSerialData(MachineMessages::laserPowerMessage(power));
}

void MachineController::onRotaryStateChanged(int checkedState)
{
    sendSerialData(MachineMessages::rotaryMessage(checkedState));
}

void MachineController::moveAbsXY(QPointF xyDistance, int speed)
{
    if (takes(laserranges::Field::JogSpeed, speed))
        sendSerialData(MachineMessages::moveAbsXYMessage(xyDistance, speed));
}

void MachineController::moveXY(QPointF xyDistance, int speed)
{
    using laserranges::Field;
    // The ranges describe step sizes, so the sign is removed for the check but kept in the
    // message: a step of -5 is tested as 5 and sent as "X-5.00".
    if (takes(Field::JogSpeed, speed) && takes(Field::JogStepX, std::fabs(xyDistance.x()))
        && takes(Field::JogStepY, std::fabs(xyDistance.y())))
        sendSerialData(MachineMessages::moveXYMessage(xyDistance, speed));
}

void MachineController::moveZ(double zDistance)
{
    if (takes(laserranges::Field::JogStepZ, std::fabs(zDistance)))
        sendSerialData(MachineMessages::moveZMessage(zDistance));
}

void MachineController::sendStateButton(int stateButton)
{
    sendSerialData(MachineMessages::stateButtonMessage(stateButton));
}

void MachineController::boxProcess(QRectF rect, double power, double speed)
{
    // boxMessage takes speed before power, the reverse of this method's parameters. Both are
    // doubles, so a mix-up would compile without complaint.
    if (takes(laserranges::Field::JogSpeed, speed) && takes(laserranges::Field::LaserTestPower, power))
        sendSerialData(MachineMessages::boxMessage(rect, speed, power));
}

void MachineController::onBoxProcessSignal(QRectF rect, int power, int speed)
{
    boxProcess(rect, power, speed);
}

void MachineController::runProcess(QString fullRunData)
{
    qDebug() << "MachineController::runProcess";
    // Unlike sendSerialData, nothing is queued when the port is closed.
    if (!serialPort->isPortOpen()) {
        reportPortNotOpened();
        return;
    }
    // The header announces the length of the whole stream, not of a single chunk.
    sendJob(QStringLiteral("MachineController::runProcess"), MachineMessages::runHeader(fullRunData.size()),
            fullRunData);
}

void MachineController::sendFileViaSerialPort(QRectF rect, QString fullRunData)
{
    qDebug() << "MachineController::sendFileViaSerialPort";
    if (!serialPort->isPortOpen()) {
        reportPortNotOpened();
        return;
    }
    sendJob(QStringLiteral("MachineController::sendFileViaSerialPort"),
            MachineMessages::sendToHardwareHeader(fullRunData.size(), rect), fullRunData);
}

// Shared by both job slots, which differ only in their header. All refusals come before the queue
// is touched, so a rejected job leaves waiting commands and a running transfer as they were.
void MachineController::sendJob(const QString &caller, const QString &header, const QString &stream)
{
    // The machine takes everything after a header as job data until the header's length is
    // reached: a job can neither cut into another one nor follow a disconnect message.
    QString busy;
    // The status alone is not enough: onErrorOccured may have set it to NotConnected while a "#"
    // is still pending in the port.
    if (machine->machineStatus == Disconnecting || serialPort->isDisconnectPending())
        busy = QStringLiteral("The machine is being disconnected; nothing was sent.");
    else if (serialPort->isJobInTransfer())
        busy = QStringLiteral("An earlier job is still being sent to the machine; nothing was sent.");
    if (!busy.isEmpty()) {
        qWarning() << caller << "refused:" << busy;
        Prompt::critical(mainWindow, QStringLiteral("Error"), busy);
        return;
    }
    // The header counts characters and the machine counts bytes: a character above 127 would
    // take two bytes and shift every later byte of the job, so such a stream is refused.
    const auto wide = std::find_if(stream.cbegin(), stream.cend(), [](QChar c) { return c.unicode() > 127; });
    if (wide != stream.cend()) {
        qWarning() << caller << "refused: character" << wide->unicode() << "at" << (wide - stream.cbegin());
        Prompt::critical(mainWindow, QStringLiteral("Error"),
                         QStringLiteral("The job contains a character the machine cannot take; nothing was sent."));
        return;
    }
    const QStringList chunks = MachineMessages::jobChunks(stream);
    qDebug() << "Total Data Size: " << stream.size() << "\t# of data chunks:" << chunks.size();
    // Discards commands that are still waiting. As no earlier job is queued at this point, the
    // header goes out without waiting for an outstanding acknowledgement; the chunks do wait.
    serialPort->queueJob(header, chunks);
    // Counts pieces queued, not pieces acknowledged: three chunks emit 33, 66 and 100 before the
    // first write is requested. An empty stream has no chunks, so the loop and its division are
    // skipped.
    for (int i = 1; i <= chunks.size(); ++i) {
        const int percent = (100 * i) / chunks.size();
        qDebug() << percent;
        emit displayProgressSignal(percent);
        qDebug() << QStringLiteral("writeSDFile: %1 out of %2").arg(i).arg(chunks.size());
    }
    qDebug() << QStringLiteral("%1: sdCardFileWrite started : #bytesToBeWritten = %2 %3")
                    .arg(caller)
                    .arg(stream.size())
                    .arg(chunks.size() + 1);
    // One signal starts the header; the chunks follow one by one on the signals that
    // handleAcknowledgement emits.
    emit serialPort->serialPortWriteSignal();
}

// ---- replies from the machine ----

void MachineController::updateMachineStatus()
{
    QString entry;
    // The stack can be empty although a signal arrived, because resetLink may have cleared it in
    // between.
    if (!serialPort->takeReadEntry(&entry))
        return;
    // Joins the rest of a split report to its beginning: "p05" kept from the last read and "0e"
    // from this one give "p050e". The timer is stopped below so that it cannot flush a part
    // already used.
    QString text = unfinishedReply + entry;
    unfinishedReply.clear();
    unfinishedReplyTimer.stop();
    text.remove(QLatin1Char('\n'));

    const ReplySplit split = splitReplies(text);
    linkClosed = false;
    for (const QString &reply : split.replies) {
        handleReply(reply);
        // handleAcknowledgement has closed the link; replies behind that "A" are dropped, as is an
        // unfinished tail.
        if (linkClosed)
            break;
    }
    if (!linkClosed && !split.unfinished.isEmpty()) {
        unfinishedReply = split.unfinished;
        // A report never grows this long: take it as it is instead of waiting on.
        if (unfinishedReply.size() > 64)
            flushUnfinishedReply();
        else
            unfinishedReplyTimer.start();
    }
    qDebug() << "readAndUpdateMachineStatus::currentMachineStatus" << entry << machine->machineStatus.load();
}

// Runs when the timer expires or when the kept text grows too long. The text goes straight to
// readDataFromSerial, since splitReplies would only return it as unfinished again. A "p050"
// without its "e" still reports 50 this way.
void MachineController::flushUnfinishedReply()
{
    unfinishedReplyTimer.stop();
    const QString text = unfinishedReply;
    unfinishedReply.clear();
    if (!text.isEmpty())
        readDataFromSerial(text);
}

void MachineController::setReportedStatus(int status)
{
    // Only the acknowledgement of "#" ends a disconnection: reports arriving before it must not
    // turn it into an ordinary acknowledgement that leaves the port open.
    if (machine->machineStatus.load() == Disconnecting)
        return;
    // Changes the status only. The next queued message is released by acknowledgeWrite, which is
    // called from handleAcknowledgement alone.
    machine->machineStatus = status;
}

void MachineController::handleReply(const QString &reply)
{
    if (reply == QLatin1String("A"))
        handleAcknowledgement();
    else if (reply == QLatin1String("P"))
        setReportedStatus(ReplyP);
    else if (reply == QLatin1String("Q"))
        setReportedStatus(ReplyQ);
    else
        readDataFromSerial(reply);
}

void MachineController::handleAcknowledgement()
{
    // The status becomes Ready before the acknowledgement releases the next message: the serial
    // thread may write that message at once, and its "waiting" must not be overwritten.
    const int status = machine->machineStatus.load();
    // The first "A" after "*" confirms the connection, so the panel learns of it here and not when
    // the port opens.
    if (status == NotConnected) {
        emit machineConnectedSignal(machine->machineModel);
        machine->machineStatus = Ready;
        serialPort->acknowledgeWrite();
    } else if (status == Disconnecting) {
        if (serialPort->isDisconnectWritten()) {
            emit machineDisconnectedSignal();
            // closePort waits until the port is closed, so no later read can add entries after
            // resetLink has emptied the stacks.
            serialPort->closePort();
            serialPort->resetLink();
            unfinishedReply.clear();
            unfinishedReplyTimer.stop();
            machine->machineStatus = NotConnected;
            linkClosed = true;
        } else {
            // The acknowledgement of a message written before "#": "#" goes next.
            serialPort->acknowledgeWrite();
        }
    } else {
        machine->machineStatus = Ready;
        serialPort->acknowledgeWrite();
    }
    // Needed after every acknowledgement to keep the queue moving; with an empty queue the port
    // simply returns.
    emit serialPort->serialPortWriteSignal();
}

void MachineController::readDataFromSerial(QString dataStr)
{
    const QString text = QString(dataStr).remove(QLatin1Char('\n'));
    // Gives a null character beyond the end, so a switch line that was flushed too short emits no
    // state for its missing positions.
    auto charAt = [&text](int i) { return i < text.size() ? text.at(i) : QChar(0); };
    const QChar first = charAt(0);

    if (first == QLatin1Char('b')) {
        static const char letters[4] = {'b', 'c', 'e', 'z'};
        for (int k = 0; k < 4; ++k) {
            // The states stand at positions 1, 3, 5 and 7. A "0" is passed on as the small letter
            // and a "1" as the capital: "1" at position 7 emits "Z". Other characters emit
            // nothing.
            const QChar state = charAt(1 + 2 * k);
            if (state == QLatin1Char('0'))
                emit btnStateChanged(QString(QLatin1Char(letters[k])));
            else if (state == QLatin1Char('1'))
                emit btnStateChanged(QString(QLatin1Char(letters[k])).toUpper());
        }
        // The "A" at the end of a switch line stays part of that line and does not pass through
        // handleAcknowledgement.
        if (text.size() > 9 && text.at(9) == QLatin1Char('A'))
            setReportedStatus(Ready);
    } else if (text == QLatin1String("f")) {
        Prompt::information(centralWindow, QStringLiteral("Error"),
                            QStringLiteral("Machine range exceeds the limit \n\n RESET the Hardware"));
    } else if (first == QLatin1Char('p')) {
        bool ok = false;
        // Reads the three characters after "p": "p050e" gives 50. If they are not a number, 0 is
        // logged but no progress is emitted.
        int value = text.mid(1, 3).toInt(&ok);
        if (!ok)
            value = 0;
        if (text == QLatin1String("p000e"))
            qDebug() << "Progress started";
        else
            qDebug() << "Progress:" << value << "%";
        // The panel shows the progress of the run.
        if (ok)
            emit run_ProgressValue(value);
        // The forms without "e" occur when an unfinished report is flushed; 100 per cent sets
        // Ready in each of them.
        if (text == QLatin1String("p100eA") || text == QLatin1String("p100e") || text == QLatin1String("p100")) {
            qDebug() << "Progress ended";
            setReportedStatus(Ready);
        }
    } else if (first == QLatin1Char('X') || first == QLatin1Char('x')) {
        // The separator has the same case as the first letter. "X12.50Y-3.00e" gives "12.50" and
        // "-3.00"; without a separator both texts stay empty and are still emitted.
        const QStringList parts = text.split(first == QLatin1Char('X') ? QLatin1Char('Y') : QLatin1Char('y'));
        QString x;
        QString y;
        if (parts.size() >= 2) {
            x = parts.at(0).mid(1);
            y = parts.at(1);
            y.chop(1);
            // Text ending in "eA" loses its "A" in the first chop and its "e" here.
            if (y.contains(QLatin1Char('e')))
                y.chop(1);
        }
        if (first == QLatin1Char('X')) {
            emit getXYposistion(x, y);
            qDebug() << x << y;
            // Only the capital form changes the status; the small one just passes the position on.
            setReportedStatus(Ready);
        } else {
            emit lastRunPosition(x, y);
            qDebug() << "Small x y" << x << y;
        }
    }
}

// ---- errors ----

void MachineController::onSerialErrorOccured(QSerialPort::SerialPortError errorCode)
{
    // connectPort already reports a failed open as text, so DeviceNotFoundError and OpenError
    // would bring up a second box for the same failure.
    switch (errorCode) {
    case QSerialPort::NoError:
    case QSerialPort::DeviceNotFoundError:
    case QSerialPort::OpenError:
    case QSerialPort::TimeoutError:
        return;
    default:
        break;
    }
    onErrorOccured(QStringLiteral("Error Occured! \n%1 %2:: %3")
                       .arg(serialPort->currentPortName())
                       .arg(int(errorCode))
                       .arg(serialPort->lastErrorText()));
}

// Common end of port errors and of reportPortNotOpened. It resets only the status; the port's
// queue is left alone until the next connect clears it.
void MachineController::onErrorOccured(QString errorStr)
{
    Prompt::critical(mainWindow, QStringLiteral("Error"), errorStr);
    machine->machineStatus = NotConnected;
    emit machineDisconnectedSignal();
}

void MachineController::onEndProcess()
{
    processRunning = false;
}
