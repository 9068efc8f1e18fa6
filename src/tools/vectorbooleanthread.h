#pragma once
// Worker thread of one boolean operation of the vector tools (Unite, Subtract, Intersect,
// Exclude, Boundary) or of Simplify: makes the sources' paths from what was taken of them (see
// VisiblePathGathering), flattens them, works out
// the result and makes the result's group, which it moves to the GUI thread. Created without a
// parent; whoever starts it reads the outcome once finished() has come and connects finished()
// to deleteLater(). It can be told to stop from any thread (control.cancel()), and it stops
// by itself where the clipping would hold more memory than its budget.
#include "geometry/clipcontrol.h"

#include <QList>
#include <QPainterPath>
#include <QString>
#include <QThread>
#include <QTransform>

#include <memory>
#include <vector>

class MV_GroupItem;
class VisiblePathGathering;

class VectorBooleanThread : public QThread
{
    Q_OBJECT
public:
    enum Operation { Unite, Subtract, Intersect, Exclude, Boundary, Simplify };

    using Sources = std::vector<std::shared_ptr<const VisiblePathGathering>>;
    // sources: each eligible object as it was taken (complete), in object order (for Subtract
    // the subject last). budgetBytes: what the clipping may hold; 0 for the default (see
    // ClipControl).
    VectorBooleanThread(Operation operation, Sources sources, size_t budgetBytes = 0);
    // The same of paths taken already: each object's path in its own coordinates and its
    // transform to scene millimetres.
    VectorBooleanThread(Operation operation, const QList<QPainterPath> &sourcePaths, const QList<QTransform> &toScene,
                        size_t budgetBytes = 0);
    ~VectorBooleanThread() override;

    // "United Object", "Subtracted Object", ...
    static QString groupName(Operation operation);

    const Operation operation;
    const Sources sources;
    ClipControl control;

    // Once finished: the result's group, in the GUI thread; null when the operation was
    // cancelled, could not be finished (failure says why) or its result is empty.
    std::unique_ptr<MV_GroupItem> group;
    QString failure;
    // The group is to come into the document through a SceneImport (its drawings join it then).
    bool landsInSlices = false;

protected:
    void run() override;

private:
    void work();
    void makeUnitedPath(MV_GroupItem &group);
};
