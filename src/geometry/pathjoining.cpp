#include "geometry/pathjoining.h"

namespace pathjoining {

void joinPaths(QPainterPath &united, const QList<QPainterPath> &parts, int room)
{
    // A path without elements takes the elements of the first path added to it as they
    // are, shared, and room made in it before is dropped; the room is made after that.
    bool roomDue = united.capacity() < room;
    for (const QPainterPath &part : parts) {
        if (roomDue && !united.isEmpty()) {
            united.reserve(room);
            roomDue = false;
        }
        united.addPath(part);
    }
    if (roomDue && !united.isEmpty())
        united.reserve(room);
}

void ControlBounds::extend(const QPainterPath &path, int from)
{
    const int n = path.elementCount();
    for (int i = qMax(0, from); i < n; ++i) {
        const QPainterPath::Element &e = path.elementAt(i);
        if (!m_any) {
            m_left = m_right = e.x;
            m_top = m_bottom = e.y;
            m_any = true;
        }
        m_left = qMin(m_left, e.x);
        m_right = qMax(m_right, e.x);
        m_top = qMin(m_top, e.y);
        m_bottom = qMax(m_bottom, e.y);
    }
}

} // namespace pathjoining
