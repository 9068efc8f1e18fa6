#include "job/hatchblock.h"

#include "job/machinestream.h"

#include <QAtomicInt>
#include <QDebug>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

namespace job {

namespace {

QMutex segmentsMutex;
QList<QLineF> displayedSegments;
// Only the first rows ever written show their pair text in the log.
QAtomicInt loggedRows;
constexpr int LoggedPairTextRows = 10;

} // namespace

QStringList hatchRowStrings(const HatchRows &rows, const QRectF &rect, bool endToEnd, uint speed,
                            bool bottomUp, QList<double> &progressMarks, QList<QLineF> &segments)
{
    QStringList out;
    const int count = rows.size();
    for (int k = 0; k < count; ++k) {
        const QList<QPointF> &row = rows.at(bottomUp ? count - 1 - k : k);
        if (row.isEmpty())
            continue;
        QString pairs;
        pairs.reserve(16 * (row.size() / 2));
        for (int i = 0; i < row.size() - 1; i += 2) {
            pairs += stream::zeroPadded8x3(row.at(i).x());
            pairs += stream::zeroPadded8x3(row.at(i + 1).x());
            segments.append(QLineF(row.at(i), row.at(i + 1)));
        }
        const double rowY = row.first().y() - rect.y();
        progressMarks.append(rowY);
        const QString header = endToEnd
            ? stream::rowHeader(stream::fixed4(rowY), stream::fixed4(0.0),
                                stream::fixed4(rect.width()), speed, pairs.size())
            : stream::rowHeader(stream::fixed4(rowY), stream::fixed4(row.first().x() - rect.x()),
                                stream::fixed4(row.last().x() - rect.x()), speed, pairs.size());
        qCDebug(jobLog).noquote() << "Performer::getVectorInfillStringList:: rowValues: \n" << header;
        if (loggedRows.fetchAndAddRelaxed(1) < LoggedPairTextRows)
            qCDebug(jobLog).noquote()
                << "Performer::getVectorInfillStringList:: stateChangeXPoints: \n" << pairs;
        out.append(header);
        out.append(pairs);
    }
    return out;
}

FillBlock buildHatchBlock(const HatchRows &rows, const QRectF &sceneRect,
                          const InfillProperties &s, QList<QLineF> &segments)
{
    FillBlock block;
    const QStringList rowStrings =
        hatchRowStrings(rows, sceneRect, s.EndToEnd != 0, uint(qint64(s.EngravingSpeed)),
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

void appendDisplayedHatchSegments(const QList<QLineF> &segments)
{
    QMutexLocker lock(&segmentsMutex);
    displayedSegments.append(segments);
}

QList<QLineF> takeDisplayedHatchSegments()
{
    QMutexLocker lock(&segmentsMutex);
    QList<QLineF> taken;
    taken.swap(displayedSegments);
    return taken;
}

} // namespace job
