#pragma once
// Joining paths into one, as a group's combined path is made: the paths of its drawings (each
// in the group's coordinates) one after the other. Made at once, in slices, or in runs that
// several workers join side by side and that are joined again at the end, it is the same path.
// Re-entrant; a path is read element by element only, so a path whose data another thread
// shares is never asked for what only that thread may cache (its rectangles).
#include <QList>
#include <QPainterPath>
#include <QRectF>

namespace pathjoining {

// Adds the parts to `united` in their order (QPainterPath::addPath, which leaves out a move the
// path so far ends with, so the parts joined give what they give one by one), with room made
// for `room` elements in all, at once: where `united` is empty the first part's elements are
// taken as they are, shared, and room made before would be dropped, so the room is made after
// the first part that adds anything.
void joinPaths(QPainterPath &united, const QList<QPainterPath> &parts, int room);

// The rectangle of the control points of a path that grows by joins, grown over the elements
// each join adds: the element before the first one added too, where the join took the place of
// a move the path ended with (so a move the joins left out is inside it as well).
class ControlBounds
{
public:
    // Takes in the elements of `path` from `from` on (from 0 where below).
    void extend(const QPainterPath &path, int from);
    // A null rectangle at (0, 0) before any element is taken in.
    QRectF rect() const { return QRectF(QPointF(m_left, m_top), QPointF(m_right, m_bottom)); }

private:
    qreal m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    bool m_any = false;
};

} // namespace pathjoining
