#pragma once
// Run, Box and send-to-hardware: starts a Performer over the visible objects of a document,
// checks the finished stream's design against the work area and hands it to the serial link,
// to the machine's card or to the WiFi job file. The central controller's slots forward here.
#include "controller/jobprompts.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

class GraphicsTreeWidget;
class Machine;
class MV_PlotObject;
class Performer;
class QAbstractButton;
class QComboBox;
class QGraphicsScene;
class QMessageBox;
class QSlider;

// The visible top-level objects of a layers tree, in row order.
QList<MV_PlotObject *> visibleTopLevelObjects(const GraphicsTreeWidget *tree);
// Union of the scene bounding rectangles of the visible top-level objects; (0, 0, 0, 0) for none.
QRectF designRect(const GraphicsTreeWidget *tree);
// Reorders the top-level rows by plot mode (fill, outline, both; stable) and restacks the objects.
void sortTreeByPlotMode(GraphicsTreeWidget *tree);

class RunDispatch : public QObject
{
    Q_OBJECT
public:
    explicit RunDispatch(QObject *parent = nullptr);

    // The widgets a run reads and switches; any of them may be missing.
    QPointer<QAbstractButton> runBtn;
    QPointer<QAbstractButton> boxBtn;
    QPointer<QAbstractButton> sendToHW;
    QPointer<QAbstractButton> wifiBtn;
    QPointer<QSlider> laserSlider;
    QPointer<QComboBox> travelSpeedCombo;
    QPointer<QWidget> dialogParent;  // parent of the wait box and the refusal boxes
    Machine *machine = nullptr;      // gives the work area

    // true: "Distance" ordering of outline polygons, false: "Chain".
    bool runPolygonMode = false;
    // Set when an outline of the run yielded no polygon.
    bool runModeError = false;
    // Set when the built job holds no row to engrave and no outline to cut, with the setting that
    // made it so where one explains it.
    bool jobHoldsNothing = false;
    QString emptyJobReason;
    // The WiFi job file; by default "wifiFile.txt" in the data folder.
    QString wifiFilePath;

    // The latest run's worker, a child of this object's parent; deleted once it has finished
    // and its signals have been delivered.
    QPointer<Performer> performer;
    QPointer<QMessageBox> waitBox;

    // Disables Run, Box, send-to-hardware and the WiFi toggle, clears the selection and starts a
    // Performer over the visible objects that are not text. Text objects are named first and the
    // user may cancel; a job with nothing in it is refused with a word. False, and nothing
    // started, when refused, cancelled or while a run is being prepared.
    bool initiateRunProcess(GraphicsTreeWidget *tree, QGraphicsScene *scene);
    // From the start of a run's preparation until its stream has been dispatched or refused.
    bool isPreparing() const { return preparing; }
    // The stream has arrived: refuse it or send it where the toggles say.
    void runProcessCallBack(const QString &fullRunData);
    // Frames the rectangle of what a job of the visible objects holds, with the panel's travel
    // speed and laser power, after asking about the text objects it leaves out.
    void initiateBoxProcess(const GraphicsTreeWidget *tree);
    // Ends a preparation without dispatching it, or a request refused before it started: the
    // card and WiFi toggles are unchecked.
    void refuse();

signals:
    void runProcessSignal(QString);
    void sendToHWSignal(QRectF, QString);
    void boxProcessSignal(QRectF, int, int);
    void runProcessCompleted();
    // The WiFi job file of this preparation has been written.
    void wifiJobWritten();
    // A preparation meant for the WiFi job file was refused or its file could not be written.
    void wifiJobRefused();
    // The Performer's stream, for whoever owns the current document.
    void runDataArrived(QString fullRunData);

public slots:
    void showPerformerMessage();
    void closePerformerMessage();
    void runModeToChange(bool error);
    void noteJobHoldsNothing(const QString &reason);

private:
    // The speed of the WiFi job file's frame line.
    static double wifiFrameSpeed();
    void setRunButtonsEnabled(bool enabled);
    bool writeWifiJobFile(const QRectF &rect, const QString &fullRunData);
    void removeStaleWifiJobFile();
    bool isChecked(const QAbstractButton *button) const;
    // The kind of job the toggles choose: the WiFi job file, the machine's card or a run.
    jobprompts::JobKind jobKind() const;
    // Ends a preparation that was refused after its stream arrived.
    void endRefused();

    bool preparing = false;
    // The rectangle of what the job being prepared holds: its frame, and what the origin and
    // work-area checks measure.
    QRectF preparedRect;
};
