#include "model/visiblepathgathering.h"

#include "geometry/pathjoining.h"
#include "model/itemtypes.h"
#include "model/mv_groupitem.h"
#include "platform/qtprivate.h"

#include <QDeadlineTimer>

namespace {

// Members taken between two looks at the clock (a member takes well under a microsecond), and
// parts joined between two asks whether to stop.
constexpr int MembersBetweenLooks = 256;
constexpr int PartsBetweenAsks = 1024;
// A group that keeps changing while it is taken is taken as it is after this many restarts.
constexpr int MostRestarts = 2;

} // namespace

VisiblePathGathering::VisiblePathGathering(MV_PlotObject *object) : m_object(object)
{
    start();
}

VisiblePathGathering::VisiblePathGathering(const QPainterPath &path, const QTransform &toScene)
    : m_toScene(toScene), m_entries{{path, -1, -1}}
{
}

void VisiblePathGathering::start()
{
    m_entries.clear();
    m_places.clear();
    m_frames.clear();
    MV_PlotObject *object = m_object;
    if (!object)
        return;
    m_toScene = object->sceneTransform();
    if (object->type() == ItemType::Drawing)
        m_entries.push_back({object->path(), -1, -1});
    else if (object->type() == ItemType::Group)
        push(static_cast<MV_GroupItem *>(object), -1);
}

void VisiblePathGathering::push(MV_GroupItem *group, int place)
{
    m_entries.push_back({QPainterPath(), place, 0});
    m_frames.push_back({group, 0, int(m_entries.size()) - 1, 0, group->pathsVersion(), group->drawingsVersion()});
}

// Where the member lies in its group, as mapToParent places its path.
int VisiblePathGathering::placeOf(MV_PlotObject *member)
{
    const QTransform place = platform::transformToParent(member);
    if (place.isIdentity())
        return -1;
    // Members mostly share their placing (or have none).
    if (m_places.empty() || m_places.back() != place)
        m_places.push_back(place);
    return int(m_places.size()) - 1;
}

bool VisiblePathGathering::gather(const QDeadlineTimer &deadline)
{
    int sinceLook = 0;
    while (!m_frames.empty()) {
        Frame &frame = m_frames.back();
        MV_GroupItem *group = frame.group;
        const bool ended = !group || frame.next >= group->allChildren.size();
        if (ended) {
            // It changed (or went) while it was being taken: taken again, as it is now.
            const bool changed = !group || group->pathsVersion() != frame.paths
                || group->drawingsVersion() != frame.drawings;
            if (changed && m_restarts < MostRestarts) {
                ++m_restarts;
                start();
                continue;
            }
            m_entries[size_t(frame.entry)].members = frame.members;
            m_frames.pop_back();
            continue;
        }
        MV_PlotObject *member = group->allChildren.at(frame.next++);
        const int kind = member->type();
        if ((kind == ItemType::Drawing || kind == ItemType::Group) && member->isVisibleTo(group)) {
            ++frame.members;
            const int place = placeOf(member);
            // `frame` is not used past here: a group's frame goes on top of it.
            if (kind == ItemType::Drawing)
                m_entries.push_back({member->path(), place, -1});
            else
                push(static_cast<MV_GroupItem *>(member), place);
        }
        if (++sinceLook == MembersBetweenLooks) {
            sinceLook = 0;
            if (deadline.hasExpired())
                return complete();
        }
    }
    return true;
}

// The path of the entry at `at` (and of what follows it as its members), in its own
// coordinates; `at` then stands past them. A group's is its members' paths, each mapped into
// the group, joined in their order as the group joins them.
QPainterPath VisiblePathGathering::join(size_t &at, const std::function<bool()> &stop, int &sinceAsk) const
{
    const Entry &entry = m_entries[at++];
    if (entry.members < 0)
        return entry.path;
    QList<QPainterPath> parts;
    parts.reserve(entry.members);
    int elements = 0;
    for (int i = 0; i < entry.members; ++i) {
        const int place = m_entries[at].place;
        QPainterPath part = join(at, stop, sinceAsk);
        if (place >= 0)
            part = m_places[size_t(place)].map(part);
        // An empty path (or a lone move) adds nothing.
        if (!part.isEmpty()) {
            parts.append(part);
            elements += part.elementCount();
        }
        if (++sinceAsk == PartsBetweenAsks) {
            sinceAsk = 0;
            if (stop && stop())
                return QPainterPath();
        }
    }
    QPainterPath united;
    pathjoining::joinPaths(united, parts, elements + 1);
    return united;
}

QPainterPath VisiblePathGathering::scenePath(const std::function<bool()> &stop) const
{
    if (m_entries.empty())
        return QPainterPath();
    size_t at = 0;
    int sinceAsk = 0;
    const QPainterPath path = join(at, stop, sinceAsk);
    if (stop && stop())
        return QPainterPath();
    return m_toScene.map(path);
}
