#include "model/plotmoderestyle.h"

#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"

#include <QDeadlineTimer>

namespace {

// Drawings restyled between two looks at the clock (one takes about a microsecond).
constexpr int DrawingsBetweenLooks = 64;

} // namespace

PlotModeRestyle::PlotModeRestyle(const QList<MV_GroupItem *> &groups)
{
    for (MV_GroupItem *group : groups)
        m_groups.append(group);
}

bool PlotModeRestyle::restyle(const QDeadlineTimer &deadline)
{
    int sinceLook = 0;
    for (;;) {
        if (m_frames.empty()) {
            // The next group, in its mode as it now is.
            while (m_nextGroup < m_groups.size() && !m_groups.at(m_nextGroup))
                ++m_nextGroup;
            if (m_nextGroup == m_groups.size())
                return true;
            m_frames.push_back({m_groups.at(m_nextGroup++), 0});
        }
        Frame &frame = m_frames.back();
        MV_GroupItem *group = frame.group;
        if (!group) {
            m_frames.pop_back();
            continue;
        }
        // Its own mode, which a change of it meanwhile has given its members already.
        const int mode = group->plotMode;
        const int drawings = group->drawingChildren.size();
        if (frame.next < drawings) {
            group->drawingChildren.at(frame.next++)->setPlotMode(mode);
        } else if (frame.next < drawings + group->groupChildren.size()) {
            MV_GroupItem *member = group->groupChildren.at(frame.next++ - drawings);
            member->plotMode = mode;
            // `frame` is not used past here.
            m_frames.push_back({member, 0});
        } else {
            group->updateThumbnails();
            m_frames.pop_back();
        }
        if (++sinceLook == DrawingsBetweenLooks) {
            sinceLook = 0;
            if (deadline.hasExpired())
                return false;
        }
    }
}
