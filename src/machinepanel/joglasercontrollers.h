#pragma once
// The jog box and the laser box of the connected page: axis, distance and direction of a jog,
// the travel speed, and the laser power kept in step between slider and field and sent while
// the laser switch is on.
#include "model/laserranges.h"

#include <QObject>
#include <QPointF>
#include <QString>

class LaserControlGroupBox;
class MachinePanelController;
class MotorControlGroupBox;
class QAbstractButton;

class MotorControlController : public QObject
{
    Q_OBJECT
public:
    MotorControlController(MachinePanelController *panel, MotorControlGroupBox *box, QObject *parent = nullptr);

    MachinePanelController *machinePanelController = nullptr;
    MotorControlGroupBox *motorControlGroupBox = nullptr;
    QAbstractButton *currentAxisButton = nullptr;
    QAbstractButton *currentDistanceButton = nullptr;
    QString jogDistance;

signals:
    void setSpeed(int speed);
    void moveXY(QPointF distance, int speed);
    void moveZ(double distance);

private slots:
    void setJoyStickSpeedFn();
    void xyzSelectionSlot(bool checked);
    void distanceSelectionSlot(bool checked);
    void xyzValueEditSlot();
    void moveXYZSlot();

private:
    // Each value field shows the jog distance when its axis is selected, else "0".
    void showDistanceInFields();
    // The speed or distance a field shows, when it lies within its range (else logged, false).
    static bool fieldValue(const QString &text, laserranges::Field field, double &value);
    bool travelSpeed(int &speed) const;
};

class LaserControlController : public QObject
{
    Q_OBJECT
public:
    LaserControlController(MachinePanelController *panel, LaserControlGroupBox *box, QObject *parent = nullptr);

    MachinePanelController *machinePanelController = nullptr;
    LaserControlGroupBox *laserControlGroupBox = nullptr;

    // The power a text of the field stands for while it is typed: a number within 0 to 100,
    // rounded (a text still being typed, "5.", the number so far); false for any other text,
    // which waits for the field to be left.
    static bool powerFromText(const QString &text, int &power);

signals:
    void powerChange(int laserPower);

private slots:
    void powerSend(int checkedState);
    void intensityValueFn(const QString &currentText);
    void intensitySliderFn(int currentValue);
};
