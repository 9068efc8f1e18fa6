/*
 * Takes the visible objects of the document's tree through the checks before a run, has a
 * Performer thread build the run data, and passes the result to the serial port signal, the card
 * signal or the WiFi job file. initiateRunProcess does the first half and runProcessCallBack the
 * second; between them the preparing flag and the disabled buttons keep a second run out. The
 * Performer's slots leave their findings in members that the second half reads. The checked state
 * of the WiFi and card buttons decides the destination, and a refusal clears it. Framing is a
 * shorter path that needs no thread.
 */
#include "controller/rundispatch.h"

#include "app/prompt.h"
#include "job/jobcontents.h"
#include "job/machinestream.h"
#include "job/performer.h"
#include "job/runsnapshot.h"
#include "leftpanel/graphicstreewidget.h"
#include "machine/machine.h"
#include "machine/wifitransfer.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "model/plotproperties.h"
#include "platform/savefile.h"
#include "platform/threadstart.h"
#include "widgets/editfield.h"
#include "widgets/waitbox.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QGraphicsScene>
#include <QLabel>
#include <QMessageBox>
#include <QSaveFile>
#include <QSlider>
#include <QThread>

using job::jobLog;

namespace {

// Designs may start this far left of or above the origin (rounding of moved objects).
constexpr double OriginTolerance = 0.01;
// ...and end this far beyond the work area.
constexpr double WorkAreaTolerance = 0.01;

// A list of derived pointers does not convert to a list of base pointers, so it is copied element
// by element.
QList<QGraphicsItem *> asGraphicsItems(const QList<MV_PlotObject *> &objects)
{
    QList<QGraphicsItem *> items;
    items.reserve(objects.size());
    for (MV_PlotObject *o : objects)
        items.append(o);
    return items;
}

// Why a job of the document holds nothing, when no text explains it.
QString nothingShownReason(const job::JobContents &contents)
{
    return contents.leftOutTexts.isEmpty()
        ? QCoreApplication::translate("RunDispatch", "The document shows no object.")
        : QString();
}

} // namespace

// The result keeps the order of the rows. A null tree gives an empty list, and rows without a plot
// object are skipped.
QList<MV_PlotObject *> visibleTopLevelObjects(const GraphicsTreeWidget *tree)
{
    QList<MV_PlotObject *> objects;
    if (!tree)
        return objects;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const auto *row = dynamic_cast<const MV_TreeItem *>(tree->topLevelItem(i));
        if (row && row->plotObject && row->plotObject->isVisible())
            objects.append(row->plotObject);
    }
    return objects;
}

// Covers the visible text objects too, unlike preparedRect, which is taken from the objects handed
// to the Performer.
QRectF designRect(const GraphicsTreeWidget *tree)
{
    return unitedSceneBoundingRect(asGraphicsItems(visibleTopLevelObjects(tree)));
}

// Distributes the rows over three lists by plot mode and puts them back list by list. Rows of the
// same mode keep their order: modes 3, 1, 2, 1 become 1, 1, 2, 3, with the two 1s as they were.
void sortTreeByPlotMode(GraphicsTreeWidget *tree)
{
    qCDebug(jobLog) << "sorting called";
    if (!tree)
        return;
    QList<QTreeWidgetItem *> before;
    QList<QTreeWidgetItem *> byMode[3];
    while (tree->topLevelItemCount() > 0) {
        // A taken row no longer belongs to the tree, so each one must go into a list that is added
        // back below, or it would be lost.
        QTreeWidgetItem *row = tree->takeTopLevelItem(0);
        before.append(row);
        const auto *treeItem = dynamic_cast<MV_TreeItem *>(row);
        const int mode = treeItem && treeItem->plotObject ? treeItem->plotObject->plotMode : PlotFill;
        // Modes outside 1 to 3 go to the nearest list: 0 lands in the first and 7 in the third.
        byMode[qBound(1, mode, 3) - 1].append(row);
    }
    for (const QList<QTreeWidgetItem *> &rows : byMode)
        tree->addTopLevelItems(rows);
    // The stacking order in the scene follows the new row numbers, so a later row gets a higher Z
    // value.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const auto *row = dynamic_cast<MV_TreeItem *>(tree->topLevelItem(i));
        if (row && row->plotObject)
            row->plotObject->setItemZValue(i, 1.0);
    }
    if (!tree->scene)
        return;
    tree->scene->update();
    // The drawing order is saved, and sorting is no undo step.
    if (byMode[0] + byMode[1] + byMode[2] != before)
        tree->scene->markChanged();
}

RunDispatch::RunDispatch(QObject *parent) : QObject(parent)
{
    wifiFilePath = wifi::wifiJobFilePath();
}

bool RunDispatch::isChecked(const QAbstractButton *button) const
{
    // A button that was not set, or is gone, counts as unchecked.
    return button && button->isChecked();
}

void RunDispatch::setRunButtonsEnabled(bool enabled)
{
    // Each of them would start a second preparation, or change where the first one goes.
    for (QAbstractButton *button : {boxBtn.data(), runBtn.data(), sendToHW.data(), wifiBtn.data()})
        if (button)
            button->setEnabled(enabled);
}

// Drops the chosen destination, so read jobKind() before calling this: afterwards it would name
// the serial run. It does not end a preparation; endRefused does that as well.
void RunDispatch::refuse()
{
    if (isChecked(wifiBtn)) {
        removeStaleWifiJobFile();
        wifiBtn->setChecked(false);
        emit wifiJobRefused();
    }
    if (sendToHW)
        sendToHW->setChecked(false);
}

// WiFi comes before the card when both are checked, the same order in which runProcessCallBack
// picks the destination. The two must agree, or a box would name the wrong job.
jobprompts::JobKind RunDispatch::jobKind() const
{
    if (isChecked(wifiBtn))
        return jobprompts::wifiJob();
    if (isChecked(sendToHW))
        return jobprompts::cardJob();
    return jobprompts::serialRun();
}

// Returns true once the thread has started, not when the job is done; runProcessCallBack completes
// it. The refusals before preparing is set need just refuse(), since the buttons are not yet
// disabled.
bool RunDispatch::initiateRunProcess(GraphicsTreeWidget *tree, QGraphicsScene *scene)
{
    qCDebug(jobLog) << "CentralWindowController::initiateRunProcess";
    if (preparing) {
        qCDebug(jobLog) << "a run is being prepared already";
        return false;
    }
    qCDebug(jobLog) << "Main UI thread:" << QThread::currentThreadId();
    // A setting still being typed counts as its field shows it once left.
    EditField::settleAll();
    // Text is not engraved as text: the user hears which objects stay out before anything starts.
    const job::JobContents contents = job::jobContents(visibleTopLevelObjects(tree));
    if (contents.objects.isEmpty()) {
        jobprompts::reportNothing(dialogParent, jobKind(), contents.leftOutTexts, nothingShownReason(contents));
        refuse();
        return false;
    }
    // The last guard, whatever way a value got into a record: nothing is built, nothing sent.
    const QList<job::SettingOutOfRange> outOfRange = job::settingsOutOfRange(contents.objects);
    if (!outOfRange.isEmpty()) {
        jobprompts::reportOutOfRange(dialogParent, jobKind(), outOfRange);
        refuse();
        return false;
    }
    if (!jobprompts::askToLeaveOutTexts(dialogParent, jobKind(), contents.leftOutTexts)) {
        qCDebug(jobLog) << "run cancelled: it would leave out text";
        refuse();
        return false;
    }
    // Findings of an earlier run are cleared here, since a leftover flag would make
    // runProcessCallBack refuse this one.
    preparing = true;
    runModeError = false;
    jobHoldsNothing = false;
    emptyJobReason.clear();
    setRunButtonsEnabled(false);
    // The job file of an earlier preparation must never be taken for this one's.
    if (isChecked(wifiBtn))
        removeStaleWifiJobFile();
    if (scene)
        scene->clearSelection();

    performer = new Performer(parent() ? parent() : this);
    connect(performer, &Performer::changeRunMode, this, &RunDispatch::runModeToChange);
    connect(performer, &Performer::jobHoldsNothing, this, &RunDispatch::noteJobHoldsNothing);
    connect(performer, &Performer::runProcessPrepared, this, &RunDispatch::runDataArrived);
    connect(performer, &Performer::requestShowLoadingMessage, this, &RunDispatch::showPerformerMessage);
    connect(performer, &Performer::requestCloseLoadingMessage, this, &RunDispatch::closePerformerMessage);
    connect(performer, &QThread::finished, performer, &QObject::deleteLater);
    performer->clearRunData();
    performer->setRunList(contents.objects);
    // Kept now because the Performer deletes itself once its thread has finished, while
    // runProcessCallBack still needs the rectangle for its checks and for the frame.
    preparedRect = performer->jobRect();
    performer->setRunPolygonMode(runPolygonMode);
    if (!platform::startThread(performer)) {
        qCWarning(jobLog) << "no thread for the job";
        // A thread that never started emits no finished signal, so the deleteLater connected above
        // would not run.
        delete performer;
        performer = nullptr;
        endRefused();
        Prompt::warning(dialogParent, tr("Error"),
                        platform::threadStartFailedText(tr("The job could not be started"), tr("Nothing was sent.")));
        return false;
    }
    return true;
}

// Closing the previous box first leaves one wait box at a time, the one that waitBox points to. It
// has no button, so closePerformerMessage has to take it down.
void RunDispatch::showPerformerMessage()
{
    WaitBox::close(waitBox);
    waitBox = WaitBox::open(dialogParent, tr("Info"), tr("Please wait, Processing..."), QMessageBox::NoButton, true);
    if (QLabel *label = waitBox->findChild<QLabel *>())
        label->setAlignment(Qt::AlignBottom);
}

void RunDispatch::closePerformerMessage()
{
    qCDebug(jobLog) << "MessageBox Closed";
    WaitBox::close(waitBox);
    waitBox = nullptr;
    emit runProcessCompleted();
}

// Just noted here; runProcessCallBack acts on it when the run data arrives.
void RunDispatch::runModeToChange(bool error)
{
    runModeError = error;
}

void RunDispatch::noteJobHoldsNothing(const QString &reason)
{
    jobHoldsNothing = true;
    emptyJobReason = reason;
}

// The way out for a refusal after preparing was set: without the last two steps no further run
// could be started.
void RunDispatch::endRefused()
{
    refuse();
    preparing = false;
    setRunButtonsEnabled(true);
}

// Checks in turn for a wrong run mode, an empty job and a design outside the work area, then hands
// the data to one destination. Each way out clears preparing and enables the buttons again.
void RunDispatch::runProcessCallBack(const QString &fullRunData)
{
    if (runModeError) {
        closePerformerMessage();
        Prompt::information(nullptr, QStringLiteral("Run Mode Error"), QStringLiteral("Change the mode and run again."));
        qCDebug(jobLog) << "Change Mode and Run Again";
        runModeError = false;
        endRefused();
        return;
    }
    if (jobHoldsNothing) {
        closePerformerMessage();
        jobHoldsNothing = false;
        const QString reason = !emptyJobReason.isEmpty()
            ? emptyJobReason
            : tr("Its images have no dark pixel to engrave and its shapes no area to fill or outline to cut.");
        jobprompts::reportNothing(dialogParent, jobKind(), {}, reason);
        endRefused();
        return;
    }
    qCDebug(jobLog) << "CentralWindowController::runProcessCallBackSlot: " << fullRunData.size();

    // What the machine frames, and what must fit the work area, is what the job holds.
    const QRectF rect = preparedRect;
    // Without a machine the upper limits are not checked, only the origin. Position counts as well
    // as size: on a width of 400, a design 395 wide at x = 10 fits by its width but ends at 405
    // and is refused.
    const double areaWidth = machine ? machine->workAreaWidth : 0;
    const double areaHeight = machine ? machine->workAreaHeight : 0;
    bool refused = true;
    // A rounding error such as x = -0.005 passes; x = -0.02 is refused.
    if (rect.x() < -OriginTolerance || rect.y() < -OriginTolerance) {
        Prompt::information(dialogParent, QStringLiteral("Negative Origin Detected!"),
                            tr("Please make origin in the positive region!"));
    } else if (machine && (rect.width() > areaWidth || rect.height() > areaHeight
                           || rect.right() > areaWidth + WorkAreaTolerance
                           || rect.bottom() > areaHeight + WorkAreaTolerance)) {
        Prompt::information(dialogParent, QStringLiteral("Workspace exceeded!"),
                            tr("Please make your design within the bounded workspace!"));
    } else {
        refused = false;
        if (isChecked(wifiBtn)) {
            if (writeWifiJobFile(rect, fullRunData)) {
                // The file is noted as fresh before the signal goes out, so whoever reacts to the
                // signal finds that already done.
                wifi::noteFreshJobFile(wifiFilePath);
                emit wifiJobWritten();
            } else {
                // The destination is dropped here because refused is already false, so the call
                // further down is skipped.
                refuse();
            }
        } else if (isChecked(sendToHW)) {
            qCDebug(jobLog) << "sendToHW is checked";
            // It is checked at this point, so toggling unchecks it: the card is chosen for one job
            // at a time.
            sendToHW->toggle();
            emit sendToHWSignal(rect, fullRunData);
        } else {
            qCDebug(jobLog) << "wifiBtn and sendToHW is unchecked";
            emit runProcessSignal(fullRunData);
        }
    }
    if (refused)
        refuse();
    // Cleared after the signals above, so a slot called directly by one of them cannot start
    // another run in the middle of this one.
    preparing = false;
    setRunButtonsEnabled(true);
}

// Writes the frame line and the run data directly after it, with no separator. A rectangle at 10,
// 20 of size 30.5 by 40 with speed 100 gives "B10.00y20.00w30.50h40.00s100.00l0.00e".
bool RunDispatch::writeWifiJobFile(const QRectF &rect, const QString &fullRunData)
{
    const QString frame = QStringLiteral("B%1y%2w%3h%4s%5l%6e")
                              .arg(rect.x(), 0, 'f', 2)
                              .arg(rect.y(), 0, 'f', 2)
                              .arg(rect.width(), 0, 'f', 2)
                              .arg(rect.height(), 0, 'f', 2)
                              .arg(wifiFrameSpeed(), 0, 'f', 2)
                              .arg(0.0, 0, 'f', 2);
    // Binary: every payload byte must reach the machine as it is, on every platform.
    QSaveFile file(wifiFilePath);
    // QSaveFile writes to a temporary file, and the job file is replaced only at the commit. After
    // a failed step the later ones are skipped.
    QString error;
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        ok = file.write(frame.toUtf8()) >= 0;
        ok = ok && file.write(fullRunData.toUtf8()) >= 0;
        ok = ok && platform::commitCompletely(file, &error);
    }
    if (!ok) {
        // A failed open or write leaves this text empty, so the file's own error is used. It is
        // read before cancelWriting.
        if (error.isEmpty())
            error = file.errorString();
        qCWarning(jobLog) << "RunDispatch: cannot write" << wifiFilePath << error;
        file.cancelWriting();
        // The target may still hold an earlier job, which must not pass for this one.
        removeStaleWifiJobFile();
        Prompt::critical(dialogParent, QStringLiteral("Error"),
                         tr("The WiFi job file %1 could not be written: %2").arg(wifiFilePath, error));
    }
    return ok;
}

void RunDispatch::removeStaleWifiJobFile()
{
    // The note is withdrawn before the file goes, so it does not outlast the file.
    wifi::withdrawFreshJobFile();
    if (QFile::exists(wifiFilePath))
        QFile::remove(wifiFilePath);
}

double RunDispatch::wifiFrameSpeed()
{
    // The frame line's speed, never above the configuration's Machine Speed.
    const laserranges::Range range = laserranges::rangeOf(laserranges::Field::JogSpeed);
    return range.bring(100.0);
}

// Runs from start to end within this call, without a Performer, and so leaves preparing alone. It
// does not call refuse() either: the WiFi or card choice stays for the next run.
void RunDispatch::initiateBoxProcess(const GraphicsTreeWidget *tree)
{
    if (preparing)
        return;
    EditField::settleAll();
    // Disabled because the boxes below can stay open for a while; the single early return comes
    // before this, so the last line always enables them again.
    setRunButtonsEnabled(false);
    qCDebug(jobLog) << "CentralWindowController::initiateBoxProcess";
    const job::JobContents contents = job::jobContents(visibleTopLevelObjects(tree));
    qCDebug(jobLog) << "objects to frame:" << contents.objects.size();
    if (contents.objects.isEmpty()) {
        jobprompts::reportNothing(dialogParent, jobprompts::frame(), contents.leftOutTexts,
                                  nothingShownReason(contents));
    } else if (jobprompts::askToLeaveOutTexts(dialogParent, jobprompts::frame(), contents.leftOutTexts)) {
        // The frame is computed from snapshots of the objects the job would hold, so left-out
        // texts do not widen it.
        QList<job::RunObjectSnapshot> snapshots;
        snapshots.reserve(contents.objects.size());
        for (const MV_PlotObject *object : contents.objects)
            snapshots.append(job::takeRunSnapshot(object));
        // Gets its value from the combo box text below. The signal carries a whole number, so the
        // fraction is cut off: 150.7 goes out as 150.
        double speed = 0;
        // Without a slider the frame is sent with power 0.
        const int power = laserSlider ? laserSlider->value() : 0;
        // The frame goes at the jog pad's speed, which its field keeps within range.
        if (travelSpeedCombo && laserranges::readNumber(travelSpeedCombo->currentText(), speed)
            && laserranges::rangeOf(laserranges::Field::JogSpeed).holds(speed))
            emit boxProcessSignal(job::jobRect(snapshots), power, int(speed));
        else
            Prompt::warning(dialogParent, tr("Settings out of range"),
                            tr("The frame was refused: the jog speed \"%1\" is no speed the machine takes.")
                                .arg(travelSpeedCombo ? travelSpeedCombo->currentText() : QString()));
    }
    setRunButtonsEnabled(true);
}
