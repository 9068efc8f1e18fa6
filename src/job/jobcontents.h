#pragma once
// What a job holds: the objects that reach the machine, the text objects it leaves out, the
// rectangle its blocks cover, and whether the built job engraves or cuts anything at all.
#include "job/runobject.h"
#include "model/laserranges.h"

#include <QList>
#include <QRectF>

class MV_PlotObject;

namespace job {

struct JobContents {
    // The objects a job is built from, in the given order (everything but text).
    QList<MV_PlotObject *> objects;
    // Text objects are not engraved as text: those of the list, and those inside its groups
    // that are shown there, in the same order.
    QList<MV_PlotObject *> leftOutTexts;
};

// Splits the visible top-level objects of a job.
JobContents jobContents(const QList<MV_PlotObject *> &visibleTopLevel);

// The rectangle of what a job of these objects holds: an image's scene rectangle, the bounds of
// a drawing's or a group's path in the scene; text adds nothing. Null when nothing is held.
QRectF jobRect(const QList<RunObjectSnapshot> &objects);

// Whether the job built from these objects engraves a row or cuts a polygon.
bool holdsWork(const QList<RunObjectSnapshot> &objects, const QList<RunObjectResult> &results);

// How many times an outline is sent: "No. of Passes" limited to 1..100.
int outlinePasses(int noOfPass);

// A setting of an object of a job that the machine cannot take.
struct SettingOutOfRange {
    QString objectName;
    laserranges::Change change;
};

// The settings the job's blocks would carry that lie outside their ranges: the infill settings
// of an object whose fill is sent, the outline settings of a drawing or group whose outline is.
// A job holding any of them must not be sent.
QList<SettingOutOfRange> settingsOutOfRange(const QList<MV_PlotObject *> &objects,
                                            const laserranges::Limits &limits = laserranges::currentLimits());
QList<SettingOutOfRange> settingsOutOfRange(const QList<RunObjectSnapshot> &objects, const QStringList &names,
                                            const laserranges::Limits &limits = laserranges::currentLimits());

// Why a job built from these objects holds nothing, where a setting explains it (a fill whose
// scan lines lie farther apart than the object is high); empty otherwise.
QString emptyJobReason(const QList<RunObjectSnapshot> &objects, const QList<RunObjectResult> &results,
                       const QStringList &names);

} // namespace job
