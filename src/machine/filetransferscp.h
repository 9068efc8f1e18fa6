#pragma once
#include <QObject>
#include <QProcess>
#include <QString>

// Backend object of the WiFi file transfer page; the page creates it through QML as
// "FileTransferSCP" of module "FileScpBackend" 1.0. The program never creates one itself.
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

    QProcess myProcess;
    QProcess hostKeyProcess;
    QString uploadFileName;
    QString ipAddressBase;
    QString accessID;
    QString hostAddress;
    QString machinePort = QStringLiteral("00000");

public slots:
    void setWifiHostId(FileTransferSCP::KeyStateSelection newWifiHostId);
    void setWaspHostId(FileTransferSCP::KeyStateSelection newWaspHostId);
    void setProgressValue(int newProgressValue);
    void setVisibilityBox(bool newVisibilityBox);
    void setFileNameInput(const QString &newFileNameInput);

signals:
    void wifiHostIdChanged();
    void waspHostIdChanged();
    void progressValueChanged();
    void visibilityBoxChanged();
    void fileNameInputChanged();

private:
    KeyStateSelection m_wifiHostId = ButtonEnabled;
    KeyStateSelection m_waspHostId = ButtonDisabled;
    int m_progressValue = -1;
    bool m_visibilityBox = false;
    QString m_fileNameInput = QStringLiteral("");
};
