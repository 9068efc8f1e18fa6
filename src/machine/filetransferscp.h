#pragma once
#include <QObject>
#include <QProcess>
#include <QString>

class WifiTransferSession;

// Backend object of the WiFi file transfer page; the page creates it through QML as
// "FileTransferSCP" of module "FileScpBackend" 1.0. It runs its own transfer session (its own
// scripts and processes) and never trusts what the page hands it: addresses, ports, logins and
// names are checked by the session before any process starts.
class FileTransferSCP : public QObject
{
    Q_OBJECT
public:
    enum KeyStateSelection { ButtonDisabled = 0, ButtonEnabled = 1 };
    Q_ENUM(KeyStateSelection)

    Q_PROPERTY(KeyStateSelection wifiHostId READ wifiHostId WRITE setWifiHostId NOTIFY wifiHostIdChanged)
    Q_PROPERTY(KeyStateSelection waspHostId READ waspHostId WRITE setWaspHostId NOTIFY waspHostIdChanged)
    Q_PROPERTY(int progressValue READ progressValue WRITE setProgressValue NOTIFY progressValueChanged)
    Q_PROPERTY(bool visibilityBox READ visibilityBox WRITE setVisibilityBox NOTIFY visibilityBoxChanged FINAL)
    Q_PROPERTY(QString fileNameInput READ fileNameInput WRITE setFileNameInput NOTIFY
                   fileNameInputChanged FINAL)

    explicit FileTransferSCP(QObject *parent = nullptr);
    ~FileTransferSCP() override;

    KeyStateSelection wifiHostId() const { return m_wifiHostId; }
    KeyStateSelection waspHostId() const { return m_waspHostId; }
    int progressValue() const { return m_progressValue; }
    bool visibilityBox() const { return m_visibilityBox; }
    QString fileNameInput() const { return m_fileNameInput; }

    // The host-key and upload processes, the login and the uploaded name.
    WifiTransferSession *transfer = nullptr;
    // The first three dotted parts of the PC's own IPv4 address.
    QString ipAddressBase;
    QString accessID;
    QString hostAddress;
    QString machinePort = QStringLiteral("00000");
    // The upload name of the latest upload.
    QString uploadFileName() const;

signals:
    void wifiHostIdChanged();
    void waspHostIdChanged();
    void progressValueChanged();
    void hostkeyProcessEnd(int);
    void hostkeyProcessReaded();
    void errorDetected(QString);
    void startIndicator();
    void startSendData();
    void endBusyIndicator();
    void clearAll();
    void processError();
    void errorOutput(QString);
    void networkConnectionChanged(QString);
    void clearFunctions(QString);
    void currentFilePath(QString);
    void visibilityBoxChanged();
    void fileNameInputChanged();
    void readedHostID(QString);
    void readedPortNo(QString);

public slots:
    void setWifiHostId(FileTransferSCP::KeyStateSelection newWifiHostId);
    void setWaspHostId(FileTransferSCP::KeyStateSelection newWaspHostId);
    void setProgressValue(int newProgressValue);
    void setVisibilityBox(bool newVisibilityBox);
    void setFileNameInput(const QString &newFileNameInput);

    // Learns the PC's network (from its own IPv4 address) and then reads the saved machine.
    void get_oldIpAddress();
    // The last dotted part of the machine address in hostID.txt; checks that machine's key.
    QString readHostIDFromFile();
    // "Wifi" mode: the machine is the PC's network base followed by the id; any other mode: the
    // machine's fixed LAN address, with the id as the whole login ("user@host").
    void setHostKey(QString id, QString mode);
    void runPSCPCommand();
    QString readPortNoFromFile();
    void setPortNo(QString port);
    // Uploads this preparation's job under the name; mode "wifi" logs in with the WiFi login,
    // any other mode must itself be a login "user@host".
    void file_Open(QString name, QString mode);
    void handleError(QProcess::ProcessError error);
    void writeOutput(QByteArray data);
    void callFrameRunProcess();
    void initiateFrameProcess();
    void initiateRunProcess();
    void checkNetworkConnections();
    void closeProcess();
    void onWifiWidgetClosing();

private:
    void takeLocalAddress(const QString &address);
    void readOutput(const QString &output, const QString &progressText);

    KeyStateSelection m_wifiHostId = ButtonEnabled;
    KeyStateSelection m_waspHostId = ButtonDisabled;
    int m_progressValue = -1;
    bool m_visibilityBox = false;
    QString m_fileNameInput = QStringLiteral("");
};
