#pragma once
// Cuts what the machine sent into single replies. The serial driver may split one reply over
// two reads or glue a reply to an acknowledgement ("Ap050e", "p100eA"); the firmware's replies
// themselves are unchanged. Pure logic, no I/O.
#include <QString>
#include <QStringList>

struct ReplySplit
{
    // Complete replies in arrival order: "A", "P", "Q", "f", switch lines, progress and
    // position reports; any other text comes last, as one piece, to be ignored.
    QStringList replies;
    // A report whose end has not arrived yet (a switch line shorter than 10 characters, or a
    // progress or position report without its closing "e").
    QString unfinished;
};

// The text must already be free of line feeds.
ReplySplit splitReplies(const QString &text);

// Switch-state line length: "b", four states with separators, and "A" at position 9.
constexpr int switchLineLength = 10;
