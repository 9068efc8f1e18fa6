#pragma once
#include <QGroupBox>

class MV_QLabel;
class MV_QToolButton;
class QFrame;
class QLabel;
class QLineEdit;
class QMovie;
class QProgressBar;

// The "File Transfer via Wi-Fi " dialog: the machine's address and command port, the name of the
// job file, Send and Cancel, Frame and Run once a job is uploaded, and a column of status panels
// that the central controller's WiFi slots show and hide as the transfer goes on.
class WifiGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit WifiGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QLabel *ipAddressLabel = nullptr;
    MV_QLabel *portLabel = nullptr;
    MV_QLabel *fileNameLabel = nullptr;
    QLabel *percentLabel = nullptr;
    QLabel *busyIndicator = nullptr;
    // The PC's own address, filled in at start-up.
    QLineEdit *ipAddressEdit = nullptr;
    QLineEdit *portEdit = nullptr;
    QLineEdit *fileNameEdit = nullptr;
    MV_QToolButton *frameBtn = nullptr;
    MV_QToolButton *runBtn = nullptr;
    MV_QToolButton *sendBtn = nullptr;
    MV_QToolButton *cancelBtn = nullptr;
    QProgressBar *uploadProgressBar = nullptr;
    QMovie *busyMovie = nullptr;
    // Texts of the scripts and of the machine are shown as plain text.
    QLabel *successLabel = nullptr;
    QLabel *errorLabel = nullptr;
    QLabel *infoLabel = nullptr;
    QWidget *successPanel = nullptr;
    QFrame *errorPanel = nullptr;
    QWidget *infoPanel = nullptr;
    QWidget *uploadProgressPanel = nullptr;
    QWidget *uploadDonePanel = nullptr;

    // Shows one status panel and hides the others (the box has room for one); none for null.
    void showStatusPanel(QWidget *panel);

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
};
