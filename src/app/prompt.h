#pragma once
// Every message box, file dialog and text prompt of the program goes through here, so that tests can
// answer them instead of a user (no test may block on a modal box).
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <functional>

namespace Prompt {

struct Message {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Plain text for words that come from outside the program (a script's or a peer's output).
    Qt::TextFormat textFormat = Qt::AutoText;
};

struct FileRequest {
    enum Kind { OpenFile, OpenFiles, SaveFile, ExistingDirectory };
    Kind kind = OpenFile;
    QString caption;
    QString dir;
    QString filter;
};

struct TextRequest {
    QString title;
    QString label;
    QString text;
};

using MessageHandler = std::function<QMessageBox::StandardButton(const Message &)>;
using FileHandler = std::function<QStringList(const FileRequest &)>;
// Returns the text entered, or an empty string for Cancel.
using TextHandler = std::function<QString(const TextRequest &)>;

// Shows the box modally (or hands it to the installed handler) and returns the button pressed.
QMessageBox::StandardButton show(QWidget *parent, const Message &message);
QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir = QString(),
                             const QString &filter = QString());
QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir = QString(),
                        const QString &filter = QString());
QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir = QString());

// Asks for one line of text (normal echo); empty when the user cancels.
QString getText(QWidget *parent, const QString &title, const QString &label, const QString &text = QString());

// Installing an empty handler restores the real boxes and dialogs.
void setMessageHandler(MessageHandler handler);
void setFileHandler(FileHandler handler);
void setTextHandler(TextHandler handler);

} // namespace Prompt
