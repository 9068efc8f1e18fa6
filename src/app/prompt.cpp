/*
 * Routes questions to the user through three replaceable handlers, falling back on Qt's modal
 * dialogs where no handler is installed. The four severity functions build a Message and end in
 * show(), the four file functions build a FileRequest and end in askFiles(), and getText() stands
 * alone. The handlers are state shared by the whole program, so one must be installed before the
 * call it is to answer. Each path first creates a WaitBox::Aside, which lives until the answer is
 * returned and so spans handler calls as well.
 */
#include "app/prompt.h"

#include "widgets/waitbox.h"

#include <QInputDialog>

namespace Prompt {

namespace {
// Holds the handler in a function-local static, built on first use, so a setter may run even
// during another file's static initialisation. It starts as an empty std::function, which tests
// false and selects the real box.
MessageHandler &messageHandler()
{
    static MessageHandler handler;
    return handler;
}

FileHandler &fileHandler()
{
    static FileHandler handler;
    return handler;
}

TextHandler &textHandler()
{
    static TextHandler handler;
    return handler;
}

// Gives every kind of request one result shape: a list, empty when the user cancels.
QStringList askFiles(QWidget *parent, const FileRequest &request)
{
    // No wait box covers the dialog.
    const WaitBox::Aside aside;
    // The handler sees the request but not the parent, and its list is passed on unchanged.
    if (fileHandler())
        return fileHandler()(request);
    switch (request.kind) {
    case FileRequest::OpenFile: {
        const QString f = QFileDialog::getOpenFileName(parent, request.caption, request.dir, request.filter);
        // Qt reports Cancel as an empty string; wrapping it would give a list of one empty name,
        // which looks like a choice.
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case FileRequest::OpenFiles:
        return QFileDialog::getOpenFileNames(parent, request.caption, request.dir, request.filter);
    case FileRequest::SaveFile: {
        const QString f = QFileDialog::getSaveFileName(parent, request.caption, request.dir, request.filter);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    case FileRequest::ExistingDirectory: {
        const QString f = QFileDialog::getExistingDirectory(parent, request.caption, request.dir);
        return f.isEmpty() ? QStringList() : QStringList{f};
    }
    }
    // Reached only if kind holds a value outside the enumerators.
    return {};
}

// Leaves textFormat at Qt::AutoText, so text that looks like HTML is rendered as such. Callers
// that need plain text must fill in a Message and call show() themselves.
QMessageBox::StandardButton showWith(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                     const QString &text, QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    Message m;
    m.icon = icon;
    m.title = title;
    m.text = text;
    m.buttons = buttons;
    m.defaultButton = defaultButton;
    return show(parent, m);
}
} // namespace

QMessageBox::StandardButton show(QWidget *parent, const Message &message)
{
    // No wait box covers the question: they are hidden until it is answered.
    const WaitBox::Aside aside;
    if (messageHandler())
        return messageHandler()(message);
    QMessageBox box(message.icon, message.title, message.text, message.buttons, parent);
    box.setTextFormat(message.textFormat);
    // NoButton leaves the choice of default to QMessageBox.
    if (message.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(message.defaultButton);
    // The cast holds because the box has standard buttons only, for which exec() returns the
    // button's own value.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton)
{
    return showWith(parent, QMessageBox::Information, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    return showWith(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return showWith(parent, QMessageBox::Critical, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
                                     QMessageBox::StandardButtons buttons,
                                     QMessageBox::StandardButton defaultButton)
{
    return showWith(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    // value(0) turns the empty list of a cancelled request into an empty string, where at(0) would
    // assert. If a handler returns several names, the first counts.
    return askFiles(parent, {FileRequest::OpenFile, caption, dir, filter}).value(0);
}

QStringList getOpenFileNames(QWidget *parent, const QString &caption, const QString &dir,
                             const QString &filter)
{
    return askFiles(parent, {FileRequest::OpenFiles, caption, dir, filter});
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    return askFiles(parent, {FileRequest::SaveFile, caption, dir, filter}).value(0);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return askFiles(parent, {FileRequest::ExistingDirectory, caption, dir, QString()}).value(0);
}

QString getText(QWidget *parent, const QString &title, const QString &label, const QString &text)
{
    const WaitBox::Aside aside;
    if (textHandler())
        return textHandler()({title, label, text});
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, title, label, QLineEdit::Normal, text, &ok);
    // Accepting an empty field gives the same result as Cancel, so callers cannot tell the two
    // apart.
    return ok ? answer : QString();
}

void setMessageHandler(MessageHandler handler)
{
    // Replaces the handler for all later calls; it stays until the next set, so a temporary one
    // has to be removed by passing an empty function.
    messageHandler() = std::move(handler);
}

void setFileHandler(FileHandler handler)
{
    fileHandler() = std::move(handler);
}

void setTextHandler(TextHandler handler)
{
    textHandler() = std::move(handler);
}

} // namespace Prompt
