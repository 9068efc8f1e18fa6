#pragma once
// Answers every message box and file dialog while it lives, and records what was asked.
#include "app/prompt.h"

#include <QList>
#include <QStringList>

class PromptRecorder
{
public:
    PromptRecorder();
    ~PromptRecorder();
    PromptRecorder(const PromptRecorder &) = delete;
    PromptRecorder &operator=(const PromptRecorder &) = delete;

    // Boxes shown so far.
    QList<Prompt::Message> messages;
    // For each of them, the texts of the wait boxes shown while it was up.
    QList<QStringList> waitBoxesUp;
    // Answers given in order; when empty, the box's default button (or its first button) is pressed.
    QList<QMessageBox::StandardButton> answers;

    QList<Prompt::FileRequest> fileRequests;
    // Answers to file dialogs in order; when empty, the dialog is cancelled.
    QList<QStringList> fileAnswers;

    QList<Prompt::TextRequest> textRequests;
    // Answers to text prompts in order; when empty, the prompt is cancelled.
    QStringList textAnswers;

    bool sawText(const QString &text) const;
};
