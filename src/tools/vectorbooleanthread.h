#pragma once
// Worker thread of one boolean operation of the vector tools (Unite, Subtract, Intersect,
// Exclude, Boundary) or of Simplify: flattens its own copies of the sources' paths, works out
// the result and makes the result's group, which it moves to the GUI thread. Created without a
// parent; whoever starts it reads the outcome once finished() has come and connects finished()
// to deleteLater(). It can be told to stop from any thread (control.cancel()), and it stops
// by itself where the clipping would hold more memory than its budget.
#include "tools/clipcontrol.h"

#include <QList>
#include <QPainterPath>
#include <QString>
#include <QThread>
#include <QTransform>

#include <memory>

class MV_GroupItem;

class VectorBooleanThread : public QThread
{
    Q_OBJECT
public:
    enum Operation { Unite, Subtract, Intersect, Exclude, Boundary, Simplify };

    // sourcePaths: each eligible object's path in its own coordinates, in object order (for
    // Subtract the subject last); toScene: each one's transform to scene millimetres (the worker
    // maps them). budgetBytes: what the clipping may hold; 0 for the default (see ClipControl).
    VectorBooleanThread(Operation operation, QList<QPainterPath> sourcePaths, QList<QTransform> toScene,
                        size_t budgetBytes = 0);
    ~VectorBooleanThread() override;

    // "United Object", "Subtracted Object", ...
    static QString groupName(Operation operation);

    const Operation operation;
    const QList<QPainterPath> sourcePaths;
    const QList<QTransform> toScene;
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
