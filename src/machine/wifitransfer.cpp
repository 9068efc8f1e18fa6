/*
 * Checks text from users, settings and files before it reaches an outside program, names the files
 * of a transfer, and turns script output into values and prompts. The validators build on each
 * other: a login is split at its "@" and handed to the user and address checks, and the settings
 * parser applies the same checks to its user, addresses and port. Failure shows as an empty
 * string, 0 or false. The state kept between calls is the path of the job file last prepared,
 * which has to be noted before isFreshJobFile() can accept it.
 */
#include "machine/wifitransfer.h"

#include "app/prompt.h"
#include "platform/datadir.h"
#include "platform/savefile.h"
#include "platform/workingdir.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSaveFile>

namespace wifi {

namespace {

// The whole text matches `pattern`: "$" alone would also let a final line feed through.
bool matchesWhole(const QString &text, const QString &pattern)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    return re.match(text).hasMatch();
}

// Format characters count too, because invisible ones such as a zero-width space would make a text
// look different from what it is.
bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return true;
    }
    return false;
}

QString dataFile(const char *name)
{
    return QDir(platform::dataDir()).filePath(QLatin1String(name));
}

// Callers get a reference to the one static string, so a write through it changes what
// isFreshJobFile() sees. No lock guards it.
QString &freshJobFile()
{
    static QString path;
    return path;
}

} // namespace

TransferSettings TransferSettings::load()
{
    QFile file(platform::settingsFilePath(QStringLiteral("wifiTransfer.conf")));
    // A missing or unreadable file is no error: the defaults in the struct apply.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return TransferSettings();
    return fromText(QString::fromUtf8(file.readAll()));
}

// Starts from the defaults and overwrites a field only after its value has passed the check, so a
// bad line leaves the earlier value in place and the last valid line wins for a repeated key.
// "sshPort = 2222" sets 2222; for "sshPort=70000" parsePort() gives 0 and the port stays at 22.
TransferSettings TransferSettings::fromText(const QString &text)
{
    TransferSettings settings;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Only the first "=" separates key and value. Without one, eq is -1 and left() returns the
        // whole line; the test eq > 0 then refuses it, as it refuses an empty key.
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = line.left(eq).trimmed();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
        bool ok = eq > 0;
        if (ok && key == QLatin1String("user")) {
            ok = isValidLoginUser(value);
            if (ok)
                settings.loginUser = value;
        } else if (ok && key == QLatin1String("fixedAddress")) {
            ok = isValidAddress(value);
            if (ok)
                settings.fixedLanAddress = value;
        } else if (ok && key == QLatin1String("pingHost")) {
            ok = isValidAddress(value);
            if (ok)
                settings.pingHost = value;
        } else if (ok && key == QLatin1String("sshPort")) {
            const int port = parsePort(value);
            ok = port > 0;
            if (ok)
                settings.sshPort = port;
        } else if (ok && key == QLatin1String("identityFile")) {
            // The path has to be absolute; whether the file exists is not checked here.
            ok = QFileInfo(value).isAbsolute();
            if (ok)
                settings.identityFile = value;
        } else {
            ok = false;
        }
        if (!ok)
            qWarning() << "wifiTransfer.conf: ignoring the line" << line;
    }
    return settings;
}

bool isValidAddress(const QString &address)
{
    // The address parser would pass blanks and line ends around an address.
    if (address.isEmpty() || hasControlCharacter(address) || address.trimmed() != address)
        return false;
    const QHostAddress ip(address);
    if (ip.protocol() == QAbstractSocket::IPv4Protocol)
        return true;
    // The pattern has no colon, so an IPv6 address fails here. One leading character and up to 252
    // more allow 253 in all.
    return matchesWhole(address, QStringLiteral("[A-Za-z0-9][A-Za-z0-9.-]{0,252}"));
}

bool isValidLoginUser(const QString &user)
{
    return !hasControlCharacter(user) && matchesWhole(user, QStringLiteral("[a-z_][a-z0-9_-]{0,31}"));
}

bool isValidLogin(const QString &login)
{
    // Splits at the first "@". A second one lands in the address part, whose check refuses it, so
    // "pi@host@other" is no login.
    const int at = login.indexOf(QLatin1Char('@'));
    return at > 0 && isValidLoginUser(login.left(at)) && isValidAddress(login.mid(at + 1));
}

int parsePort(const QString &text)
{
    const QString t = text.trimmed();
    // The limit of five digits keeps toInt() from overflowing; the range test below then refuses
    // values such as 0 and 99999.
    if (!matchesWhole(t, QStringLiteral("[0-9]{1,5}")))
        return 0;
    const int port = t.toInt();
    return port >= 1 && port <= 65535 ? port : 0;
}

QString jobNamePattern()
{
    return QStringLiteral("[A-Za-z0-9_][A-Za-z0-9_. -]{0,99}");
}

// The name is checked as typed, before it is changed. "my  part" becomes "my_part.txt", "part "
// with its final blank becomes "part_.txt", and "part.TXT" becomes "part.TXT.txt".
QString jobFileName(const QString &typed)
{
    static const QRegularExpression blanks(QStringLiteral(" +"));
    if (hasControlCharacter(typed) || !matchesWhole(typed, jobNamePattern()))
        return QString();
    QString fileName = typed;
    fileName.replace(blanks, QStringLiteral("_"));
    if (!fileName.endsWith(QLatin1String(".txt")))
        fileName += QLatin1String(".txt");
    return fileName;
}

QString wifiJobFilePath()
{
    return dataFile("wifiFile.txt");
}

QString jobFolder()
{
    return dataFile("wifi-jobs");
}

QString hostIdFilePath()
{
    return dataFile("hostID.txt");
}

QString portFilePath()
{
    return dataFile("port.txt");
}

QString knownHostsFilePath()
{
    return dataFile("known_hosts");
}

QString pendingHostKeyFilePath()
{
    return dataFile("hostkey.pending");
}

void noteFreshJobFile(const QString &path)
{
    freshJobFile() = QFileInfo(path).absoluteFilePath();
}

void withdrawFreshJobFile()
{
    freshJobFile().clear();
}

// The file must still be there, so a note left over after the file was moved or deleted does not
// count. Both sides are compared as absolute paths.
bool isFreshJobFile(const QString &path)
{
    return !freshJobFile().isEmpty() && freshJobFile() == QFileInfo(path).absoluteFilePath()
        && QFileInfo(path).isFile();
}

QString readFirstLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The limit bounds the read for a file without line ends. The file is not opened in text mode,
    // so the loop strips both characters of a CR LF end.
    QByteArray line = file.readLine(4096);
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

bool writeTextFile(const QString &path, const QString &text)
{
    // QSaveFile replaces the target only on commit, so a failed open leaves the old content. The
    // result of write() is not tested here; the commit decides the return value.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return platform::commitCompletely(file);
}

QByteArray upToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

UploadProgress uploadProgress(const QString &output)
{
    const int p = output.lastIndexOf(QLatin1Char('%'));
    QString value = output.mid(p - 3, p);
    value.remove(QStringLiteral("\r\n"));
    value.remove(QLatin1Char('\n'));
    value.remove(QLatin1Char('\r'));
    value.remove(QLatin1Char('\''));
    value.remove(QLatin1Char('%'));
    value.remove(QLatin1Char(' '));
    UploadProgress progress;
    progress.text = value;
    // toInt() gives 0 both for "0" and for text that is no number; the text field keeps the
    // difference.
    progress.value = value.toInt();
    return progress;
}

QString processErrorMessage(QProcess::ProcessError error)
{
    switch (error) {
    case QProcess::FailedToStart:
        return QStringLiteral("Failed to start the process.");
    case QProcess::Crashed:
        return QStringLiteral("The process crashed.");
    case QProcess::Timedout:
        return QStringLiteral("The process execution timed out.");
    case QProcess::ReadError:
        return QStringLiteral("An error occurred while reading from the process.");
    case QProcess::WriteError:
        return QStringLiteral("An error occurred while writing to the process.");
    case QProcess::UnknownError:
        return QStringLiteral("An unknown error occurred with the process.");
    }
    return QString();
}

// Only whole lines of the expected form are taken, so other script output stays out of the prompt.
// The script puts the hash first and the key type in parentheses after it; the captures are
// swapped to show the type first.
QStringList hostKeyFingerprints(const QString &output)
{
    static const QRegularExpression line(
        QStringLiteral("^FINGERPRINT (SHA256:[A-Za-z0-9+/=]{16,64}) \\(([A-Z0-9-]{1,20})\\)$"),
        QRegularExpression::MultilineOption);
    QStringList fingerprints;
    auto it = line.globalMatch(output);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        fingerprints << m.captured(2) + QLatin1Char(' ') + m.captured(1);
    }
    return fingerprints;
}

bool confirmUploadError(QWidget *parent, const QString &text)
{
    Prompt::Message message;
    message.icon = QMessageBox::Critical;
    message.title = QStringLiteral("Error");
    message.text = QStringLiteral("An error occurred: ") + text;
    message.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    // The text comes from a script, so markup in it must not be interpreted.
    message.textFormat = Qt::PlainText;
    return Prompt::show(parent, message) == QMessageBox::Ok;
}

bool confirmHostKey(QWidget *parent, const QString &address, const QStringList &fingerprints)
{
    Prompt::Message message;
    message.icon = QMessageBox::Question;
    message.title = QStringLiteral("Unknown machine");
    message.text = QStringLiteral("The machine at %1 is not known yet. Its key fingerprints are:\n\n%2\n\n"
                                  "Trust it only if they match the fingerprints of your machine. "
                                  "Trust this machine?")
                       .arg(address, fingerprints.join(QLatin1Char('\n')));
    message.buttons = QMessageBox::Yes | QMessageBox::No;
    // With No as the default button, a hasty Enter does not accept the key. An answer other than
    // Yes counts as a refusal.
    message.defaultButton = QMessageBox::No;
    message.textFormat = Qt::PlainText;
    return Prompt::show(parent, message) == QMessageBox::Yes;
}

} // namespace wifi
