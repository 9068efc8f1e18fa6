/*
 * Turns hatch rows into the text entries of a fill block and holds a shared list of hatch segments
 * for display. buildHatchBlock frames the output of hatchRowStrings with the fill header and a
 * closing "Q". The segments go back to the caller through a parameter; they reach the shared list
 * when passed to appendDisplayedHatchSegments, and takeDisplayedHatchSegments empties it again.
 */
#include "job/hatchblock.h"

#include "job/machinestream.h"
#include "job/streamtext.h"

#include <QAtomicInt>
#include <QDebug>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

namespace job {

namespace {

// Held for every access to displayedSegments, so the list can be filled and taken from different
// threads.
QMutex segmentsMutex;
HatchSegments displayedSegments;
// Only the first rows ever written show their pair text in the log.
QAtomicInt loggedRows;
constexpr int LoggedPairTextRows = 10;

} // namespace

QStringList hatchRowStrings(const HatchRows &rows, const QRectF &rect, bool endToEnd, qint64 speed,
                            bool bottomUp, QList<double> &progressMarks, HatchSegments &segments)
{
    QStringList out;
    out.reserve(2 * rows.size());
    stream::Latin1Text pairs;
    stream::Latin1Text header;
    const int count = rows.size();
    for (int k = 0; k < count; ++k) {
        const HatchRow &row = rows.at(bottomUp ? count - 1 - k : k);
        // An empty row adds neither text nor a progress mark, which keeps one mark to two output
        // entries.
        if (row.isEmpty())
            continue;
        pairs.clear();
        // Stops before an unpaired last point: five crossings give two pairs.
        for (int i = 0; i + 1 < row.size(); i += 2) {
            stream::appendZeroPadded8x3(pairs, row.at(i).x());
            stream::appendZeroPadded8x3(pairs, row.at(i + 1).x());
            segments.append(QLineF(row.at(i), row.at(i + 1)));
        }
        // Header positions count from the corner of rect, while the pair text above takes x
        // unchanged. The header is built after the pairs because it carries their length.
        const double rowY = row.first().y() - rect.y();
        progressMarks.append(rowY);
        header.clear();
        // With rect from x 10, 80 wide, and crossings from 30 to 60, the header spans 0 to 80 end
        // to end, otherwise 20 to 50.
        if (endToEnd)
            stream::appendRowHeader(header, rowY, 0.0, rect.width(), speed, int(pairs.size()));
        else
            stream::appendRowHeader(header, rowY, row.first().x() - rect.x(),
                                    row.last().x() - rect.x(), speed, int(pairs.size()));
        out.append(stream::toQString(header));
        out.append(stream::toQString(pairs));
        qCDebug(jobLog).noquote() << "Performer::getVectorInfillStringList:: rowValues: \n"
                                  << out.at(out.size() - 2);
        // The fetch returns the count before adding, so the values 0 to 9 pass; the count runs on
        // across calls.
        if (loggedRows.fetchAndAddRelaxed(1) < LoggedPairTextRows)
            qCDebug(jobLog).noquote()
                << "Performer::getVectorInfillStringList:: stateChangeXPoints: \n" << out.last();
    }
    return out;
}

FillBlock buildHatchBlock(const HatchRows &rows, const QRectF &sceneRect,
                          const InfillProperties &s, HatchSegments &segments)
{
    FillBlock block;
    // Pattern indexes 0 to 2 run the rows top down, 3 and above bottom up. The unsigned cast sends
    // negative indexes bottom up as well. This call also fills the block's progress marks.
    const QStringList rowStrings =
        hatchRowStrings(rows, sceneRect, s.EndToEnd != 0, stream::engravingSpeedNumber(s.EngravingSpeed),
                        uint(s.DrawPatternIndex) > 2u, block.progressMarks, segments);
    const QString header = stream::vectorFillHeader(sceneRect, s);
    qCDebug(jobLog).noquote() << "---------------\n" << header << "---------------\n";
    block.commands.reserve(rowStrings.size() + 2);
    block.commands.append(header);
    block.commands.append(rowStrings);
    block.commands.append(QStringLiteral("Q"));
    return block;
}

void clearDisplayedHatchSegments()
{
    QMutexLocker lock(&segmentsMutex);
    displayedSegments.clear();
}

void appendDisplayedHatchSegments(const HatchSegments &segments)
{
    QMutexLocker lock(&segmentsMutex);
    displayedSegments.append(segments);
}

HatchSegments takeDisplayedHatchSegments()
{
    QMutexLocker lock(&segmentsMutex);
    HatchSegments taken;
    taken.swap(displayedSegments);
    return taken;
}

} // namespace job
