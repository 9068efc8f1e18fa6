#pragma once
#include <QGroupBox>
#include <QObject>
#include <QScrollArea>
#include <QString>

class QDataStream;

class MainToolsTopFrame;
class TopPanelController;

// The record of the machine configuration page, stored in "configProperties.txt".
struct ConfigProperties
{
    QString machineModel;
    double machineSpeed = 0;
    double laserPower = 0;
    double engravingSpeed = 0;
    double cuttingSpeed = 0;
    double reverseOffset = 0;
};

QDataStream &operator<<(QDataStream &stream, const ConfigProperties &config);
QDataStream &operator>>(QDataStream &stream, ConfigProperties &config);

// Machine model index of a model name: "Vantrel Basic" 0, "Vantrel Plus" 1, "Vantrel Pro" 2;
// every other name, the empty one included, 0.
int machineModelIndexOfName(const QString &name);

// The machine configuration page, a dialog held by the main tools frame.
class ConfigGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit ConfigGroupBox(QWidget *parent = nullptr);
};

// The advance configuration window, held by the main tools frame.
class AdvanceConfigScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit AdvanceConfigScrollArea(QWidget *parent = nullptr);
};

class ConfigPanelController : public QObject
{
    Q_OBJECT
public:
    ConfigPanelController(TopPanelController *parent, MainToolsTopFrame *frame);

    TopPanelController *topPanelController = nullptr;
    MainToolsTopFrame *mainToolsTopFrame = nullptr;
signals:
    void machineModelStored(QString a);

public slots:
    void performConfigPanelAction();
    ConfigProperties readConfigPropertiesFromFile();
};

class AdvanceConfigPanelController : public QObject
{
    Q_OBJECT
public:
    AdvanceConfigPanelController(TopPanelController *parent, MainToolsTopFrame *frame);

    TopPanelController *topPanelController = nullptr;
    MainToolsTopFrame *mainToolsTopFrame = nullptr;
public slots:
    void performAdvanceConfigPanelAction();
};
