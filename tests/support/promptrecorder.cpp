/*
 * Puts handlers into Prompt that record each request and reply from the queued answers, and clears
 * them on destruction. The handlers hold a pointer to this object, so they must not outlast it.
 */
#include "promptrecorder.h"

#include "widgets/waitbox.h"

PromptRecorder::PromptRecorder()
{
    Prompt::setMessageHandler([this](const Prompt::Message &m) {
        messages.append(m);
        QStringList up;
        for (const QMessageBox *box : WaitBox::shown())
            up << box->text();
        // Appended for every message, even with no wait box up, so that its indices match those of
        // messages.
        waitBoxesUp.append(up);
        if (!answers.isEmpty())
            return answers.takeFirst();
        if (m.defaultButton != QMessageBox::NoButton)
            return m.defaultButton;
        // Tries the button bits from the lowest up: Ok | Cancel gives Ok, whose bit is the lower
        // one.
        for (unsigned bit = QMessageBox::FirstButton; bit <= QMessageBox::LastButton; bit <<= 1) {
            if (m.buttons & bit)
                return static_cast<QMessageBox::StandardButton>(bit);
        }
        return QMessageBox::Ok;
    });
    Prompt::setFileHandler([this](const Prompt::FileRequest &r) {
        fileRequests.append(r);
        return fileAnswers.isEmpty() ? QStringList() : fileAnswers.takeFirst();
    });
    Prompt::setTextHandler([this](const Prompt::TextRequest &r) {
        textRequests.append(r);
        return textAnswers.isEmpty() ? QString() : textAnswers.takeFirst();
    });
}

PromptRecorder::~PromptRecorder()
{
    Prompt::setMessageHandler({});
    Prompt::setFileHandler({});
    Prompt::setTextHandler({});
}

bool PromptRecorder::sawText(const QString &text) const
{
    for (const auto &m : messages) {
        if (m.text.contains(text) || m.title.contains(text))
            return true;
    }
    return false;
}
