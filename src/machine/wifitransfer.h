#pragma once
// What the WiFi transfer checks and names, shared by the WiFi box of the machine panel and the
// backend of the WiFi transfer page: validation of addresses, ports, logins and job names before
// any outside program sees them, the transfer files, the reading of the scripts' output and the
// settings of the transfer.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

class QWidget;

namespace wifi {

// The settings of the transfer, from "wifiTransfer.conf" in the working directory (lines of
// key=value; unknown keys and invalid values are ignored with a warning).
struct TransferSettings
{
    // The login user on the machine ("user").
    QString loginUser = QStringLiteral("pi");
    // The machine's address on its own access point, used by the transfer page outside WiFi
    // mode ("fixedAddress").
    QString fixedLanAddress = QStringLiteral("192.168.4.1");
    // The host the transfer page's network check pings ("pingHost").
    QString pingHost = QStringLiteral("example.com");
    // The machine's SSH port ("sshPort").
    int sshPort = 22;
    // The private key for the login ("identityFile"); empty: the user's own SSH keys.
    QString identityFile;

    static TransferSettings load();
    static TransferSettings fromText(const QString &text);
};

// An IPv4 address, or a host name of letters, digits, dots and hyphens that starts with a
// letter or a digit (so it can never be read as an option).
bool isValidAddress(const QString &address);
// A login user name: lower-case letters, digits, "_" and "-", not starting with a digit or "-".
bool isValidLoginUser(const QString &user);
// "user@address" with both parts valid.
bool isValidLogin(const QString &login);
// The port 1..65535 written in decimal digits (blanks around allowed); 0 for anything else.
int parsePort(const QString &text);

// The pattern of a typed job name: a plain base name, not starting with "-" or ".".
QString jobNamePattern();
// The one rule that names a job file, for the upload, Frame, Run and the removal of the local
// copy: every run of blanks becomes "_" and ".txt" is appended unless the name already ends with
// it (case-sensitive). Empty when the typed name is not a plain base name of at most 100
// characters.
QString jobFileName(const QString &typed);

// Files of the transfer, in the data folder.
QString wifiJobFilePath();   // the job the WiFi preparation wrote: "wifiFile.txt"
QString jobFolder();         // where the job files wait for their upload: "wifi-jobs"
QString hostIdFilePath();    // "hostID.txt"
QString portFilePath();      // "port.txt"
QString knownHostsFilePath();// the machines' trusted host keys: "known_hosts"
QString pendingHostKeyFilePath(); // a new machine's keys until the user decides: "hostkey.pending"

// The WiFi job file most recently written for a preparation of this program run; an upload
// takes it at most once, and a new preparation or a refused run withdraws it.
void noteFreshJobFile(const QString &path);
void withdrawFreshJobFile();
bool isFreshJobFile(const QString &path);

// The first line of a text file, without its line end; empty when it cannot be read.
QString readFirstLine(const QString &path);
// Replaces the file's content with the text (no line end); false when not all of it was written.
bool writeTextFile(const QString &path, const QString &text);

// The bytes up to the first zero byte.
QByteArray upToNul(const QByteArray &bytes);

// The upload progress of one output arrival of the upload script: the text from three
// characters before the last "%" (at most as long as that "%"'s position), without line breaks,
// apostrophes, "%" signs and blanks, and its value as a decimal number (0 when it is none).
struct UploadProgress
{
    QString text;
    int value = 0;
};
UploadProgress uploadProgress(const QString &output);

// The message for a failed outside process.
QString processErrorMessage(QProcess::ProcessError error);

// The fingerprints the host-key script reports for a machine it does not know yet, each as
// "<type> SHA256:<hash>"; empty when the output holds none.
QStringList hostKeyFingerprints(const QString &output);
// Exit code of the host-key script when the machine's key is not trusted yet.
constexpr int UnknownHostKeyExit = 10;

// Shows the upload script's error output in a critical box "Error" with OK and Cancel, as plain
// text; true when the user answered OK.
bool confirmUploadError(QWidget *parent, const QString &text);
// Asks whether to trust a machine whose key is not known yet, showing its fingerprints.
bool confirmHostKey(QWidget *parent, const QString &address, const QStringList &fingerprints);

} // namespace wifi
