#pragma once
// The machine configuration page and the advance configuration window, with their controllers.
#include "machine/machinestatus.h"
#include "settings/configrecords.h"

#include <QGroupBox>
#include <QList>
#include <QObject>
#include <QScrollArea>
#include <QString>

class MainToolsTopFrame;
class MainWindow;
class MV_QComboBox;
class MV_QToolButton;
class QComboBox;
class QLineEdit;
class QRadioButton;
class TopPanelController;

// The machine configuration page, a dialog window held by the main tools frame: the machine
// model and five machine numbers.
class ConfigGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit ConfigGroupBox(QWidget *parent = nullptr);
    void buildUi();
    // Creates the folder "savedConfigProperties" in the working directory when it is missing.
    void ensureConfigFolder();
    ConfigProperties getCurrentConfigProperties() const;
    void setCurrentConfigProperties(const ConfigProperties &config);
    // Shows the numbers of a stored record as the file gives them; returns the model combo's
    // entry of the stored model, -1 when no entry has that name (the combo is left as it is).
    int showStoredConfig(const ConfigProperties &config);
    // The start values, shown when nothing is stored: the speeds in force without a configuration
    // (the caps) and the largest laser power; each field holds a value that Apply stores.
    void showStartValues();

    MV_QComboBox *machineModelComboBox = nullptr;
    MV_QComboBox *machineSpeedComboBox = nullptr;
    MV_QComboBox *machinePowerComboBox = nullptr;
    MV_QComboBox *engravingSpeedComboBox = nullptr;
    MV_QComboBox *cuttingSpeedComboBox = nullptr;
    QLineEdit *reverseOffsetEdit = nullptr;
    MV_QToolButton *updateConfigBtn = nullptr;
    MV_QToolButton *cancelConfigBtn = nullptr;
    MV_QToolButton *advanceConfigTabBtn = nullptr;

signals:
    void closeConfigPage();
    void updateConfigSignal();

protected:
    void closeEvent(QCloseEvent *event) override;
};

// The page of the advance configuration window: 23 machine parameters.
class AdvanceConfigGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit AdvanceConfigGroupBox(QWidget *parent = nullptr);
    void buildUi();
    void setAdvConfigProps(const AdvanceConfigProperties &config);
    AdvanceConfigProperties getAdvConfigProps() const;
    // The fields as the page was built and the colour Update stores (shown when nothing is stored).
    void showStartValues();

    // Rows 1 and 3 to 14, in row order.
    QList<MV_QComboBox *> comboBoxes;
    QRadioButton *redRadioButton = nullptr;
    QRadioButton *blueRadioButton = nullptr;
    // Rows 15 to 23, in row order.
    QList<QLineEdit *> lineEdits;
    MV_QToolButton *updateConfigBtn = nullptr;
    MV_QToolButton *cancelConfigBtn = nullptr;

    // The rows of the table of ranges of the combos and of the line edits, in the lists' order.
    static QList<laserranges::Field> comboFields();
    static QList<laserranges::Field> lineEditFields();

signals:
    void closeAdvanceConfigPage();
    void updateAdvanceConfigSignal();
};

// The advance configuration window, held by the main tools frame.
class AdvanceConfigScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit AdvanceConfigScrollArea(QWidget *parent = nullptr);
    void buildUi();

    AdvanceConfigGroupBox *advanceConfigGroupBox = nullptr;

signals:
    void closeAdvanceConfigPage();

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Caps a typed value: when `text` reads as a number above `maxValue`, the field shows `maxValue`
// with `decimals` decimals instead. Returns whether it capped.
bool capComboText(QComboBox *combo, const QString &text, double maxValue, int decimals);
bool capLineEditText(QLineEdit *edit, double maxValue, int decimals);

class ConfigPanelController : public QObject
{
    Q_OBJECT
public:
    ConfigPanelController(TopPanelController *parent, MainWindow *mainWindow, MainToolsTopFrame *frame);
    void setupConnections();

    TopPanelController *topPanelController = nullptr;
    MainWindow *mainWindow = nullptr;
    MainToolsTopFrame *mainToolsTopFrame = nullptr;

signals:
    void machineModelStored(QString a);
    void machineModelIndexChanged(MachineModel currentMachineModelIndex);

public slots:
    void performConfigPanelAction();
    void updateMachineModel(MachineModel currentMachineModel);
    // Reads "configProperties.txt" and shows it; a stored model is applied to the machine and
    // both model combos. Without a stored record the page shows its start values and the model
    // in force.
    ConfigProperties readConfigPropertiesFromFile();
    // Caps a number at maxValue. Nothing connects it: each number field keeps to its own range
    // of the table of ranges (see RangeField).
    void validateComboBoxInput(QComboBox *senderComboBox, QString inputText, int maxValue);

public:
    // Before the program closes: the page, when open with values not applied, asks whether to
    // apply them (Save applies, as Apply does). False on Cancel or when they could not be stored.
    bool mayClose();

private slots:
    void discardConfigPanel();
    void updateConfig();

private:
    // Stores the page as Apply does; false (said to the user) when the file could not be written.
    bool applyConfig();
    // The speeds of a configuration limit the laser settings and the jog speed from now on.
    void applySpeedLimits(const ConfigProperties &config);
    // The message of the last read that brought the file's values into range (or found it
    // unreadable), told once.
    QString toldBroughtIntoRange;
    // What the page showed when it was last read or applied: what it holds beyond that is not
    // applied.
    ConfigProperties shownConfig;
};

class AdvanceConfigPanelController : public QObject
{
    Q_OBJECT
public:
    AdvanceConfigPanelController(TopPanelController *parent, MainWindow *mainWindow, MainToolsTopFrame *frame,
                                 AdvanceConfigGroupBox *groupBox);
    void setupConnections();

    TopPanelController *topPanelController = nullptr;
    MainWindow *mainWindow = nullptr;
    MainToolsTopFrame *mainToolsTopFrame = nullptr;
    AdvanceConfigGroupBox *advanceConfigGroupBox = nullptr;

public slots:
    void performAdvanceConfigPanelAction();
    // Cap a number at maxValue. Nothing connects them: each number field keeps to its own range
    // of the table of ranges (see RangeField).
    void validateLineEditInput(QLineEdit *senderLineEdit, double maxValue);
    void validateComboBoxInput(QComboBox *senderComboBox, QString inputText, double maxValue);

public:
    // Before the program closes: the window, when open with values not updated, asks whether to
    // update them (Save stores them, as Update does). False on Cancel or when they could not be
    // stored.
    bool mayClose();

private slots:
    void discardAdvanceConfigPanel();
    void updateAdvanceConfig();

private:
    // Stores the page as Update does; false (said to the user) when the file could not be written.
    bool storeAdvanceConfig();
    QString toldBroughtIntoRange;
    // What the page showed when it was last read or stored.
    AdvanceConfigProperties shownConfig;
};
