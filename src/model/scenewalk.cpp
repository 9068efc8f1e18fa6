/*
 * Visits a scene's items in batches, keeping the list and the next position between calls so that
 * a later call resumes where the deadline stopped it.
 */
#include "model/scenewalk.h"

#include <QGraphicsScene>

namespace {

// Items looked at between two looks at the clock.
constexpr int ItemsPerClockLook = 512;

} // namespace

bool SceneWalk::walk(QGraphicsScene *scene, const QDeadlineTimer &deadline, const std::function<void(int items)> &begin,
                     const std::function<bool(QGraphicsItem *)> &visit)
{
    const QList<QGraphicsItem *> items = scene->items(Qt::SortOrder(-1));
    if (m_at < 0 || items != m_items) {
        m_items = items;
        m_at = 0;
        begin(m_items.size());
    }
    while (m_at < m_items.size()) {
        const int end = qMin(m_at + ItemsPerClockLook, m_items.size());
        for (; m_at < end; ++m_at) {
            if (!visit(m_items.at(m_at))) {
                restart();
                return true;
            }
        }
        // The clock is read after a full batch: of 1300 items, 512 are visited even when the
        // deadline has already passed.
        if (m_at < m_items.size() && deadline.hasExpired())
            return false;
    }
    restart();
    return true;
}
