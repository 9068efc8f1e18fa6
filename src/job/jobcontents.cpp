/*
 * Sorts out what a run will contain and answers questions about it: its extent, whether the
 * results hold any work, which settings are out of range and why a fill came out empty.
 * jobContents and one settingsOutOfRange overload read the plot objects themselves; the other
 * checks work on snapshots, with results and names matched to them by index, so these lists must
 * keep the same order. The bits of plotMode decide whether fill or outline data counts.
 */
#include "job/jobcontents.h"

#include "model/mv_groupitem.h"
#include "model/mv_plotobject.h"

#include <QCoreApplication>
#include <QStringList>

namespace job {

namespace {

constexpr int MaxOutlinePasses = 100;

void collectTexts(const MV_GroupItem *group, QList<MV_PlotObject *> &texts)
{
    for (MV_PlotObject *child : group->allChildren) {
        // A hidden child is skipped together with everything beneath it, so texts inside a hidden
        // subgroup are not listed.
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
        // The group stays whole in objects, and the texts nested in it are listed in addition. A
        // top-level text, by contrast, appears in leftOutTexts alone.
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
            // Taking the first rectangle as it stands keeps the default one at (0, 0) from
            // stretching the result to the origin.
            rect = r;
            any = true;
            return;
        }
        // Each setter moves one edge and leaves the opposite one in place. A flat line from x 10
        // to 50 at y 20, joined with a rectangle from (30, 5) to (70, 15), gives (10, 5) to (70,
        // 20).
        rect.setLeft(qMin(rect.left(), r.left()));
        rect.setTop(qMin(rect.top(), r.top()));
        rect.setRight(qMax(rect.right(), r.right()));
        rect.setBottom(qMax(rect.bottom(), r.bottom()));
    };
    // A path without elements is passed over, since its bounding rectangle would sit at (0, 0) and
    // pull the job there. If nothing counts, the result is a null rectangle.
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
    // One object with output for a mode it has switched on is enough. Output for a mode that is
    // off does not count, and entries beyond the shorter list are ignored.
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
    // 0 and -3 become 1 pass, 250 becomes 100.
    return qBound(1, noOfPass, MaxOutlinePasses);
}

namespace {

using laserranges::Change;
using laserranges::Field;

// Settings kept with an object but written into no block.
bool isSent(Field field)
{
    return field != Field::InfillFrequency && field != Field::OutlineFrequency && field != Field::ZDistance;
}

void addOutOfRange(const QString &name, const QList<Change> &changes, QList<SettingOutOfRange> &found)
{
    for (const Change &change : changes) {
        if (isSent(change.field))
            found.append({name, change});
    }
}

} // namespace

QList<SettingOutOfRange> settingsOutOfRange(const QList<RunObjectSnapshot> &objects, const QStringList &names,
                                            const laserranges::Limits &limits)
{
    QList<SettingOutOfRange> found;
    for (int i = 0; i < objects.size(); ++i) {
        const RunObjectSnapshot &object = objects.at(i);
        // Yields an empty name when the list is shorter than objects.
        const QString name = names.value(i);
        if (object.plotMode & FillBit) {
            // The range check gets a local copy, so the snapshot keeps its values and just the
            // reported changes are used.
            InfillProperties infill = object.infill;
            addOutOfRange(name, laserranges::bringIntoRange(infill, limits), found);
        }
        // Outline settings of an image are not checked, even with its outline bit set. A drawing
        // with both bits set can be reported for fill and outline alike.
        if ((object.plotMode & OutlineBit) && (object.type == DrawingType || object.type == GroupType)) {
            OutlineProperties outline = object.outline;
            addOutOfRange(name, laserranges::bringIntoRange(outline, limits), found);
        }
    }
    return found;
}

QList<SettingOutOfRange> settingsOutOfRange(const QList<MV_PlotObject *> &objects, const laserranges::Limits &limits)
{
    QList<RunObjectSnapshot> snapshots;
    QStringList names;
    for (const MV_PlotObject *object : objects) {
        // Fills in just the fields that the other overload reads. Without plotProperties, the
        // snapshot's default settings are the ones checked.
        RunObjectSnapshot snapshot;
        snapshot.type = object->type();
        snapshot.plotMode = object->plotMode;
        if (object->plotProperties) {
            snapshot.infill = object->plotProperties->infill;
            snapshot.outline = object->plotProperties->outline;
        }
        snapshots.append(snapshot);
        names.append(object->name);
    }
    return settingsOutOfRange(snapshots, names, limits);
}

QString emptyJobReason(const QList<RunObjectSnapshot> &objects, const QList<RunObjectResult> &results,
                       const QStringList &names)
{
    QStringList reasons;
    for (int i = 0; i < objects.size() && i < results.size(); ++i) {
        const RunObjectSnapshot &object = objects.at(i);
        // Looks at objects set to fill that got no rows; one that merely lacks outline points
        // gives no reason here.
        if (!(object.plotMode & FillBit) || !results.at(i).lists.infillProgressMarks.isEmpty())
            continue;
        const int dpi = object.infill.DPI;
        // Also keeps the division below from meeting a zero.
        if (dpi <= 0)
            continue;
        const double pitch = 25.4 / dpi;
        // At 10 DPI the pitch is 2.54 mm: an image 1.2 mm high stays under the 1.27 mm it needs,
        // and a shape 2 mm high stays under 2.54 mm, so both are reported.
        const double height = object.type == ImageType ? object.sceneRect.height()
                                                       : object.scenePath.boundingRect().height();
        // An image plans a row for every pitch, a half one rounded up; a shape's first row lies a
        // pitch below its top.
        const bool tooFewRows = object.type == ImageType ? height < pitch / 2 : height < pitch;
        // A height of zero gives no message. If no object qualifies, the function returns an empty
        // string.
        if (height > 0 && tooFewRows)
            reasons.append(QCoreApplication::translate("job",
                                                       "\"%1\" is %2 mm high, and its ScanLines/inch %3 lays the "
                                                       "scan lines %4 mm apart: none crosses it.")
                               .arg(names.value(i))
                               .arg(height, 0, 'g', 4)
                               .arg(dpi)
                               .arg(pitch, 0, 'g', 4));
    }
    return reasons.join(QLatin1Char('\n'));
}

} // namespace job
