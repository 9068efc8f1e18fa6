#pragma once
// Groups given their plot mode again (as MV_GroupItem::setPlotMode gives it: each drawing, at
// any depth, restyled in its group's mode, then each group's thumbnails renewed) a slice at a
// time: a new theme's colour reaches the drawings of large groups while the window goes on.
#include <QList>
#include <QPointer>

#include <vector>

class MV_GroupItem;
class QDeadlineTimer;

class PlotModeRestyle
{
public:
    // The groups in the order they are restyled, each in its plot mode as it is when its turn
    // comes. In the GUI thread.
    explicit PlotModeRestyle(const QList<MV_GroupItem *> &groups);

    // Restyles until `deadline` has passed; true once every group is done. A group freed
    // meanwhile is left out.
    bool restyle(const QDeadlineTimer &deadline);

private:
    // A group being restyled: its drawings, then its groups, from `next` on.
    struct Frame {
        QPointer<MV_GroupItem> group;
        int next = 0;
    };

    QList<QPointer<MV_GroupItem>> m_groups;
    int m_nextGroup = 0;
    std::vector<Frame> m_frames;
};
