#pragma once
// A look at every item of a large scene a slice at a time, the event loop turning between
// the slices (the user may change the scene meanwhile).
//
// Each slice asks the scene for its items anew (unsorted: a copy of its index's list, cheap
// next to a look at each item) and goes on only while that list is the one the walk began
// with: when an item came or went, the walk begins again. So every item a slice looks at is
// in the scene then; what a slice learnt of an item may have changed by the next slice, and
// whoever needs to hear of such changes restarts the walk itself.
#include <QDeadlineTimer>
#include <QList>

#include <functional>

class QGraphicsItem;
class QGraphicsScene;

class SceneWalk
{
public:
    // Looks at the items of `scene` not looked at yet, in the index's order, with `visit`
    // until `deadline` has passed (at least a few each time). `begin` is called with the
    // number of items before the first whenever the walk begins (again). `visit` gives false to end the walk early.
    // True once the walk is over; the next call begins anew.
    bool walk(QGraphicsScene *scene, const QDeadlineTimer &deadline, const std::function<void(int items)> &begin,
              const std::function<bool(QGraphicsItem *)> &visit);
    // The next call begins anew.
    void restart() { m_items.clear(); m_at = -1; }
    bool isUnderWay() const { return m_at >= 0; }

private:
    QList<QGraphicsItem *> m_items;
    int m_at = -1;
};
