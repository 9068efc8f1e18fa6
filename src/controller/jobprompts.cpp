/*
 * Turns a kind of job and the objects or settings concerned into message boxes, always shown as
 * plain text. The JobKind factories supply the wording, the helpers above them build the lists and
 * paragraphs, and the functions at the end put both together into one box. No state is kept
 * between calls. One function asks a question and returns the answer; the others only tell, so
 * stopping the job is left to the caller.
 */
#include "controller/jobprompts.h"

#include "app/prompt.h"
#include "model/mv_textitem.h"

#include <QCoreApplication>

namespace jobprompts {

namespace {

// Longer lists end with "and N more".
constexpr int ListedTexts = 8;
constexpr int ListedSettings = 12;
// Characters of a text's words shown after its name.
constexpr int QuotedCharacters = 40;

// These are free functions without a QObject::tr of their own. Qt looks a text up under the
// context "jobprompts" and returns it unchanged when it finds no translation there.
QString tr(const char *text)
{
    return QCoreApplication::translate("jobprompts", text);
}

// With 10 texts the first 8 are listed and the last line says "and 2 more"; with exactly 8 there
// is no such line.
QString textList(const QList<MV_PlotObject *> &texts)
{
    QStringList lines;
    for (int i = 0; i < texts.size() && i < ListedTexts; ++i)
        lines.append(QStringLiteral("  \u2022 ") + describeText(texts.at(i)));
    if (texts.size() > ListedTexts)
        lines.append(tr("  and %1 more").arg(texts.size() - ListedTexts));
    return lines.join(QLatin1Char('\n'));
}

// A lead-in line, the texts one a line, and how to include them.
QString leftOutParagraph(const QString &leadIn, const QList<MV_PlotObject *> &texts)
{
    return leadIn + QLatin1Char('\n') + textList(texts) + QStringLiteral("\n\n")
        + tr("To include them, select them and convert them with Text to Outline or Text to Image on the "
             "text tools panel.");
}

Prompt::Message plainMessage(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    Prompt::Message m;
    m.icon = icon;
    m.title = title;
    m.text = text;
    // Names and words come from the user's documents.
    m.textFormat = Qt::PlainText;
    return m;
}

} // namespace

// The strings fill JobKind by position, so two swapped ones would still compile. The first begins
// a sentence and the last ends one after "so", hence its small first letter.
JobKind serialRun()
{
    return {tr("The run"), tr("Nothing to cut"), tr("The run holds nothing to engrave or cut, so nothing was sent."),
            tr("nothing was sent")};
}

JobKind cardJob()
{
    return {tr("The job for the machine's card"), tr("Nothing to cut"),
            tr("The job for the machine's card holds nothing to engrave or cut, so nothing was sent."),
            tr("nothing was sent")};
}

JobKind wifiJob()
{
    return {tr("The WiFi job"), tr("Nothing to cut"),
            tr("The WiFi job holds nothing to engrave or cut, so no job file was written."),
            tr("no job file was written")};
}

JobKind frame()
{
    return {tr("The frame"), tr("Nothing to frame"),
            tr("There is nothing to frame: the job would hold nothing to engrave or cut."), tr("nothing was sent")};
}

JobKind preview()
{
    return {tr("The preview"), tr("Nothing to preview"), tr("The preview has nothing to show."),
            tr("the preview was not made")};
}

QString describeText(const MV_PlotObject *text)
{
    QString words;
    // The type check makes the static_cast valid; an object of another type is listed by its name
    // alone.
    if (text->type() == ItemType::Text) {
        const auto *item = static_cast<const MV_TextItem *>(text);
        if (item->textItem)
            words = item->textItem->toPlainText().simplified();
    }
    // The ellipsis counts towards the limit: 40 characters stay whole, while 41 become 39 and the
    // ellipsis.
    if (words.size() > QuotedCharacters)
        words = words.left(QuotedCharacters - 1) + QChar(0x2026);
    const QString name = text->name.isEmpty() ? tr("Text") : text->name;
    // Both values go into one arg call, so a "%2" typed in an object's name is not replaced by its
    // words.
    return words.isEmpty() ? name : QStringLiteral("%1 \u201c%2\u201d").arg(name, words);
}

// With no texts it returns true without a box, so callers need not check the list first.
bool askToLeaveOutTexts(QWidget *parent, const JobKind &kind, const QList<MV_PlotObject *> &texts)
{
    if (texts.isEmpty())
        return true;
    const QString count = texts.size() == 1 ? tr("1 text object") : tr("%1 text objects").arg(texts.size());
    Prompt::Message m = plainMessage(
        QMessageBox::Question, tr("Text left out"),
        leftOutParagraph(tr("%1 leaves out %2; text is not engraved as text:").arg(kind.noun, count), texts)
            + QStringLiteral("\n\n") + tr("Go on without them?"));
    m.buttons = QMessageBox::Ok | QMessageBox::Cancel;
    // Pressing Enter without reading must not drop the texts from the job.
    m.defaultButton = QMessageBox::Cancel;
    return Prompt::show(parent, m) == QMessageBox::Ok;
}

// The reason and the text list are independent: both, one or neither may follow the first
// sentence.
void reportNothing(QWidget *parent, const JobKind &kind, const QList<MV_PlotObject *> &texts, const QString &reason)
{
    QString text = kind.nothingText;
    if (!reason.isEmpty())
        text += QStringLiteral("\n\n") + reason;
    if (!texts.isEmpty())
        text += QStringLiteral("\n\n")
            + leftOutParagraph(tr("Text is not engraved as text, so these text objects are left out:"), texts);
    Prompt::show(parent, plainMessage(QMessageBox::Information, kind.nothingTitle, text));
}

void reportBroughtIntoRange(QWidget *parent, const laserranges::RangeReport &report, const QString &what,
                            const QString &afterwards)
{
    if (report.isEmpty())
        return;
    QString text = report.message(what);
    if (!afterwards.isEmpty())
        text += QStringLiteral("\n\n") + afterwards;
    Prompt::show(parent, plainMessage(QMessageBox::Warning, tr("Settings brought into range"), text));
}

// Shows its box even for an empty list, so the caller checks that first. The limit counts
// settings, not objects: 15 entries give 12 lines and "and 3 more".
void reportOutOfRange(QWidget *parent, const JobKind &kind, const QList<job::SettingOutOfRange> &settings)
{
    QStringList lines;
    for (int i = 0; i < settings.size() && i < ListedSettings; ++i)
        lines.append(QStringLiteral("  \u2022 \"%1\": %2")
                         .arg(settings.at(i).objectName, laserranges::refusedText(settings.at(i).change)));
    if (settings.size() > ListedSettings)
        lines.append(tr("  and %1 more").arg(settings.size() - ListedSettings));
    const QString text =
        tr("%1 was refused: the machine cannot take these settings, so %2.").arg(kind.noun, kind.notDone)
        + QLatin1Char('\n') + lines.join(QLatin1Char('\n')) + QStringLiteral("\n\n")
        + tr("Select the objects and correct their laser settings, then try again.");
    Prompt::show(parent, plainMessage(QMessageBox::Warning, tr("Settings out of range"), text));
}

} // namespace jobprompts
