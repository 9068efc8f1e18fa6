/*
 * Cuts received text in one pass from left to right, where the first character decides how far a
 * reply reaches: to itself, to a terminator or over a fixed length. If the end is missing, the
 * scan stops and returns the tail for the caller to put before the next read.
 */
#include "machine/machinereplies.h"

ReplySplit splitReplies(const QString &text)
{
    ReplySplit split;
    int pos = 0;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char('A') || c == QLatin1Char('P') || c == QLatin1Char('Q') || c == QLatin1Char('f')) {
            split.replies.append(QString(c));
            ++pos;
        } else if (c == QLatin1Char('p') || c == QLatin1Char('X') || c == QLatin1Char('x')) {
            // A report ends with its "e"; an "A" before any "e" is a glued acknowledgement.
            int end = -1;
            for (int i = pos + 1; i < text.size(); ++i) {
                if (text.at(i) == QLatin1Char('e')) {
                    end = i + 1;
                    break;
                }
                if (text.at(i) == QLatin1Char('A')) {
                    // The "A" is left out of the report and cut in the next round: "p050A" gives
                    // "p050" and "A".
                    end = i;
                    break;
                }
            }
            if (end < 0) {
                split.unfinished = text.mid(pos);
                return split;
            }
            split.replies.append(text.mid(pos, end - pos));
            pos = end;
        } else if (c == QLatin1Char('b')) {
            if (text.size() - pos < switchLineLength) {
                split.unfinished = text.mid(pos);
                return split;
            }
            split.replies.append(text.mid(pos, switchLineLength));
            // Skips the "A" at position 9 too, so it does not become a separate acknowledgement.
            pos += switchLineLength;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            ++pos;
        } else {
            split.replies.append(text.mid(pos));
            return split;
        }
    }
    return split;
}
