#pragma once
// What the user is told when a job leaves text objects out or holds nothing at all: Run, the
// machine's card, the WiFi job, Box and Preview ask and refuse in the same words.
#include "job/jobcontents.h"

#include <QList>
#include <QString>

class MV_PlotObject;
class QWidget;

namespace jobprompts {

// One kind of job as the boxes name it.
struct JobKind {
    QString noun;          // "The run", "The frame", ...
    QString nothingTitle;  // "Nothing to cut", ...
    QString nothingText;   // first sentence when the job holds nothing
    QString notDone;       // what a refusal leaves undone: "nothing was sent", ...
};

JobKind serialRun();
JobKind cardJob();
JobKind wifiJob();
JobKind frame();
JobKind preview();

// A text object as the boxes list it: its name and the beginning of its words.
QString describeText(const MV_PlotObject *text);

// Names the text objects the job leaves out and how to include them; true when the user goes on.
bool askToLeaveOutTexts(QWidget *parent, const JobKind &kind, const QList<MV_PlotObject *> &texts);

// The job holds nothing: says so and why (the texts it left out, or the reason given).
void reportNothing(QWidget *parent, const JobKind &kind, const QList<MV_PlotObject *> &texts,
                   const QString &reason = QString());

// Settings read from a file were brought into range: says which, of which objects (the report's
// message for `what`, "the document \"plate.vtd\""), and what becomes of the file.
void reportBroughtIntoRange(QWidget *parent, const laserranges::RangeReport &report, const QString &what,
                            const QString &afterwards);

// The job holds settings the machine cannot take: names each object and setting, and refuses.
void reportOutOfRange(QWidget *parent, const JobKind &kind, const QList<job::SettingOutOfRange> &settings);

} // namespace jobprompts
