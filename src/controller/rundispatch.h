#pragma once
// Run, Box and send-to-hardware: starts a Performer over the visible objects of a document,
// checks the finished stream's design against the work area and hands it to the serial link,
// to the machine's card or to the WiFi job file. The central controller's slots forward here.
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
    // The WiFi job file; by default "wifiFile.txt" in the data folder.
    QString wifiFilePath;

    // The latest run's worker, a child of this object's parent; deleted once it has finished
    // and its signals have been delivered.
    QPointer<Performer> performer;
    QMessageBox *waitBox = nullptr;

    // Disables Run, Box, send-to-hardware and the WiFi toggle, clears the selection and starts a
    // Performer over the visible objects. False, and nothing done, while a run is being prepared.
    bool initiateRunProcess(GraphicsTreeWidget *tree, QGraphicsScene *scene);
    // From the start of a run's preparation until its stream has been dispatched or refused.
    bool isPreparing() const { return preparing; }
    // The stream has arrived: refuse it or send it where the toggles say.
    void runProcessCallBack(const QString &fullRunData, const GraphicsTreeWidget *tree);
    // Frames the design rectangle with the panel's travel speed and laser power.
    void initiateBoxProcess(const GraphicsTreeWidget *tree);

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

private:
    void setRunButtonsEnabled(bool enabled);
    // Ends a preparation without dispatching it: both toggles are unchecked.
    void refuse();
    bool writeWifiJobFile(const QRectF &rect, const QString &fullRunData);
    void removeStaleWifiJobFile();
    bool isChecked(const QAbstractButton *button) const;

    bool preparing = false;
};
