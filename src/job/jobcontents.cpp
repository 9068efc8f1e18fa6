#include "job/jobcontents.h"

#include "model/mv_groupitem.h"
#include "model/mv_plotobject.h"

namespace job {

namespace {

constexpr int MaxOutlinePasses = 100;

void collectTexts(const MV_GroupItem *group, QList<MV_PlotObject *> &texts)
{
    for (MV_PlotObject *child : group->allChildren) {
        if (!child->isVisibleTo(group))
            continue;
        if (child->type() == TextType)
            texts.append(child);
        else if (child->type() == GroupType)
            collectTexts(static_cast<const MV_GroupItem *>(child), texts);
    }
}

} // namespace

JobContents jobContents(const QList<MV_PlotObject *> &visibleTopLevel)
{
    JobContents contents;
    for (MV_PlotObject *object : visibleTopLevel) {
        if (object->type() == TextType) {
            contents.leftOutTexts.append(object);
            continue;
        }
        contents.objects.append(object);
        if (object->type() == GroupType)
            collectTexts(static_cast<const MV_GroupItem *>(object), contents.leftOutTexts);
    }
    return contents;
}

QRectF jobRect(const QList<RunObjectSnapshot> &objects)
{
    QRectF rect;
    bool any = false;
    auto add = [&](const QRectF &r) {
        // A single point or a flat line still counts: QRectF::united would pass over a null one.
        if (!any) {
            rect = r;
            any = true;
            return;
        }
        rect.setLeft(qMin(rect.left(), r.left()));
        rect.setTop(qMin(rect.top(), r.top()));
        rect.setRight(qMax(rect.right(), r.right()));
        rect.setBottom(qMax(rect.bottom(), r.bottom()));
    };
    for (const RunObjectSnapshot &object : objects) {
        if (object.type == ImageType)
            add(object.sceneRect);
        else if ((object.type == DrawingType || object.type == GroupType) && object.scenePath.elementCount() > 0)
            add(object.scenePath.boundingRect());
    }
    return rect;
}

bool holdsWork(const QList<RunObjectSnapshot> &objects, const QList<RunObjectResult> &results)
{
    for (int i = 0; i < objects.size() && i < results.size(); ++i) {
        const RunCommandLists &lists = results.at(i).lists;
        if ((objects.at(i).plotMode & FillBit) && !lists.infillProgressMarks.isEmpty())
            return true;
        if ((objects.at(i).plotMode & OutlineBit) && !lists.outlinePoints.isEmpty())
            return true;
    }
    return false;
}

int outlinePasses(int noOfPass)
{
    return qBound(1, noOfPass, MaxOutlinePasses);
}

} // namespace job
