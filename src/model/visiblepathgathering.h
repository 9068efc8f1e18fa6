#pragma once
// An object's visible path in scene coordinates (what mapToScene(visiblePath()) gives), made
// in a worker from what the GUI thread takes of the object a slice at a time: for a group,
// each of its members that shows, at any depth, as it is now (its path, shared with it, and
// where its own transform places it in its group). The worker joins them as the group joins
// its members' paths into the very same path, so a group of hundreds of thousands of drawings
// is read as it shows at the click, without joining their paths in the window's thread.
#include <QPainterPath>
#include <QPointer>
#include <QTransform>

#include <functional>
#include <vector>

class MV_GroupItem;
class MV_PlotObject;
class QDeadlineTimer;

class VisiblePathGathering
{
public:
    // Starts taking `object` (a drawing or a group; other kinds have no path). In the GUI thread.
    explicit VisiblePathGathering(MV_PlotObject *object);
    // A path taken already, in its own coordinates, and its transform to the scene.
    VisiblePathGathering(const QPainterPath &path, const QTransform &toScene);

    // Takes members until `deadline` has passed; true once all are taken. A group whose members
    // change meanwhile (come, go, move, show or hide) is taken again from its start, twice at
    // most. An object freed before it is taken whole is taken as having no path.
    bool gather(const QDeadlineTimer &deadline);
    bool complete() const { return m_frames.empty(); }

    // Once complete, in any thread: the path; an empty one once `stop` says so (asked between
    // parts of a large group).
    QPainterPath scenePath(const std::function<bool()> &stop = {}) const;

private:
    // What was taken, in the order visiblePath joins it: each group followed by its members
    // (each member group by its own).
    struct Entry {
        QPainterPath path; // a drawing's; empty for a group
        int place = -1;    // where it lies in its group: m_places' entry, or -1 for the identity
        int members = -1;  // a group's members that show, which follow it; -1 for a drawing
    };
    // A group being taken: its member to take next, and its state as its taking began.
    struct Frame {
        QPointer<MV_GroupItem> group;
        int next = 0;
        int entry = 0;
        int members = 0;
        quint64 paths = 0;
        quint64 drawings = 0;
    };

    void start();
    void push(MV_GroupItem *group, int place);
    int placeOf(MV_PlotObject *member);
    QPainterPath join(size_t &at, const std::function<bool()> &stop, int &sinceLook) const;

    QPointer<MV_PlotObject> m_object;
    QTransform m_toScene;
    std::vector<Entry> m_entries;
    std::vector<QTransform> m_places;
    std::vector<Frame> m_frames;
    int m_restarts = 0;
};
