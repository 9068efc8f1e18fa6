/*
 * Keeps the default engraving and cutting settings, reads and writes settings records, brings
 * their speeds within the machine's limits and merges several records into one for display. New
 * objects get the default through withinSpeedLimits, which keeps the records it has corrected
 * under a mutex, so that objects sharing a record go on sharing its corrected copy. Loading a
 * preset replaces the default record as a whole once the file has been read and corrected. The
 * merges gather records one by one or in parts, and result then puts a marker in the fields that
 * differ.
 */
#include "model/plotproperties.h"

#include "model/laserranges.h"
#include "model/recordfile.h"

#include <QDebug>
#include <QGraphicsItem>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

// Shared by pointer: an object that was given this record keeps it when loadDefaultPlotProperties
// puts another in its place.
PlotPropertiesPtr defaultPlotProperties = PlotPropertiesPtr::create();

PlotPropertiesPtr copyOfDefaultPlotProperties()
{
    // A new record, so that changing it leaves the default alone. Without a default it has the
    // values a fresh PlotProperties starts with.
    return defaultPlotProperties ? PlotPropertiesPtr::create(*defaultPlotProperties)
                                 : PlotPropertiesPtr::create();
}

namespace {

// Both travel speeds are held to the machine's speed, the engraving and cutting speeds each to a
// limit of their own.
bool speedsWithin(const PlotProperties &record, const laserranges::Limits &limits)
{
    // A speed that is no number is not within either.
    return record.infill.EngravingSpeed <= limits.engravingSpeed && record.infill.TravelSpeed <= limits.machineSpeed
        && record.outline.CuttingSpeed <= limits.cuttingSpeed && record.outline.TravelSpeed <= limits.machineSpeed;
}

bool sameSpeeds(const laserranges::Limits &a, const laserranges::Limits &b)
{
    return a.machineSpeed == b.machineSpeed && a.engravingSpeed == b.engravingSpeed
        && a.cuttingSpeed == b.cuttingSpeed;
}

// A record brought within the speeds allowed, kept for the next object that is given it.
struct BroughtRecord
{
    // Weak, so that this list does not keep a record alive that no object uses any more.
    QWeakPointer<PlotProperties> source;
    // The values the correction was made from. A record can be changed in place behind the same
    // pointer, which comparing pointers would not show.
    PlotProperties sourceValues;
    laserranges::Limits limits;
    PlotPropertiesPtr brought;
    QList<laserranges::Change> changes;
};

// Guards broughtRecords, which withinSpeedLimits searches, prunes and fills.
QMutex broughtMutex;
QList<BroughtRecord> broughtRecords;

} // namespace

PlotPropertiesPtr withinSpeedLimits(const PlotPropertiesPtr &record, QList<laserranges::Change> *changes)
{
    const laserranges::Limits limits = laserranges::currentLimits();
    // A record already within the limits comes back as the same pointer, without taking the lock,
    // and `changes` is left as the caller had it.
    if (!record || speedsWithin(*record, limits))
        return record;
    QMutexLocker lock(&broughtMutex);
    // Entries whose source record is gone are dropped at each call that gets this far, which keeps
    // the list from growing with every record ever corrected.
    broughtRecords.erase(std::remove_if(broughtRecords.begin(), broughtRecords.end(),
                                        [](const BroughtRecord &kept) { return kept.source.isNull(); }),
                         broughtRecords.end());
    auto kept = std::find_if(broughtRecords.begin(), broughtRecords.end(),
                             [&record](const BroughtRecord &k) { return k.source == record; });
    if (kept == broughtRecords.end()) {
        broughtRecords.append(BroughtRecord());
        kept = broughtRecords.end() - 1;
    }
    // Made anew when the entry is new, when the source was edited since, or when a limit moved: an
    // engraving limit going from 500 to 400 makes sameSpeeds false. Otherwise the kept copy is
    // given again.
    if (!kept->brought || kept->sourceValues != *record || !sameSpeeds(kept->limits, limits)) {
        // The correction is made on a copy; the caller's record keeps its own speeds.
        PlotProperties brought = *record;
        // The corrected copy can be handed to several objects, so it must not carry over the
        // source's private owner.
        brought.privateOwner = nullptr;
        kept->changes = laserranges::bringIntoRange(brought, limits);
        kept->source = record;
        kept->sourceValues = *record;
        kept->limits = limits;
        kept->brought = PlotPropertiesPtr::create(brought);
    }
    // The changes are given also when the copy was made by an earlier call, so each caller can
    // report them.
    if (changes)
        *changes = kept->changes;
    return kept->brought;
}

PlotPropertiesPtr plotPropertiesForNewObjects()
{
    // While the default is within the limits this is the default record itself, not a copy of it.
    return withinSpeedLimits(defaultPlotProperties);
}

PlotPropertiesPtr readPlotProperties(QDataStream &stream)
{
    PlotPropertiesPtr record = copyOfDefaultPlotProperties();
    stream >> *record;
    // A read that fails can leave fields zero, so the half-filled record is dropped and null
    // returned. The status stays set once it fails, so an error earlier in the same stream gives
    // null too.
    return stream.status() == QDataStream::Ok ? record : PlotPropertiesPtr();
}

PlotPropertiesPtr readPlotPropertiesFile(const QString &filePath)
{
    PlotPropertiesPtr record = copyOfDefaultPlotProperties();
    if (!readRecordFile(filePath, [&record](QDataStream &in) { in >> *record; }))
        return PlotPropertiesPtr();
    return record;
}

bool writePlotPropertiesFile(const QString &filePath, const PlotProperties &record)
{
    return writeRecordFile(filePath, [&record](QDataStream &out) { out << record; });
}

bool loadDefaultPlotProperties(const QString &filePath, laserranges::RangeReport *report)
{
    PlotPropertiesPtr record = readPlotPropertiesFile(filePath);
    if (!record) {
        // A damaged preset file must not give every new object zero speeds and powers.
        qWarning() << "loadDefaultPlotProperties: unreadable preset file" << filePath;
        return false;
    }
    const QList<laserranges::Change> changes = laserranges::bringIntoRange(*record);
    if (report)
        report->add(QString(), changes);
    // The preset list finds the default by this name.
    record->name = QStringLiteral("Default");
    // Set last, so that an unreadable file, which returns above, leaves the former default in
    // force.
    defaultPlotProperties = record;
    return true;
}

bool InfillProperties::operator==(const InfillProperties &o) const
{
    // Exact comparison, doubles included: a record holding a NaN is not equal even to itself.
    return EngravingSpeed == o.EngravingSpeed && TravelSpeed == o.TravelSpeed
        && MaxLaserPower == o.MaxLaserPower && Frequency == o.Frequency
        && PulsePerPixel == o.PulsePerPixel && DPI == o.DPI && EndToEnd == o.EndToEnd
        && DrawPatternIndex == o.DrawPatternIndex && RevOffset == o.RevOffset
        && BandSelection == o.BandSelection;
}

bool OutlineProperties::operator==(const OutlineProperties &o) const
{
    return CuttingSpeed == o.CuttingSpeed && TravelSpeed == o.TravelSpeed
        && MaxLaserPower == o.MaxLaserPower && MinLaserPower == o.MinLaserPower
        && Frequency == o.Frequency && NoOfPass == o.NoOfPass && ZDistance == o.ZDistance;
}

QDataStream &operator<<(QDataStream &s, const InfillProperties &p)
{
    // The order of the fields is the stored format, with no tags or count between them. The
    // reading operator must take them in the same order and types, or every later field is read
    // from the wrong bytes.
    s << p.EngravingSpeed << p.TravelSpeed << p.MaxLaserPower << p.Frequency
      << p.PulsePerPixel << p.DPI << p.EndToEnd << p.DrawPatternIndex << p.RevOffset
      << p.BandSelection;
    return s;
}

QDataStream &operator>>(QDataStream &s, InfillProperties &p)
{
    s >> p.EngravingSpeed >> p.TravelSpeed >> p.MaxLaserPower >> p.Frequency
        >> p.PulsePerPixel >> p.DPI >> p.EndToEnd >> p.DrawPatternIndex >> p.RevOffset
        >> p.BandSelection;
    return s;
}

QDataStream &operator<<(QDataStream &s, const OutlineProperties &p)
{
    s << p.CuttingSpeed << p.TravelSpeed << p.MaxLaserPower << p.MinLaserPower
      << p.Frequency << p.NoOfPass << p.ZDistance;
    return s;
}

QDataStream &operator>>(QDataStream &s, OutlineProperties &p)
{
    s >> p.CuttingSpeed >> p.TravelSpeed >> p.MaxLaserPower >> p.MinLaserPower
        >> p.Frequency >> p.NoOfPass >> p.ZDistance;
    return s;
}

QDataStream &operator<<(QDataStream &s, const PlotProperties &p)
{
    s << p.name << p.infill << p.outline;
    return s;
}

QDataStream &operator>>(QDataStream &s, PlotProperties &p)
{
    s >> p.name >> p.infill >> p.outline;
    return s;
}

// A field is mixed as soon as any record differs from the first one (exact comparison: a NaN
// on either side differs); once mixed it stays so. Two merges combine exactly: the records of
// each equal its first one in every field not marked, so comparing the firsts tells the rest.
void InfillMerge::add(const InfillMerge &other)
{
    // An empty merge has no record behind its `first`, so comparing with it would mark fields as
    // mixed for nothing.
    if (other.count == 0)
        return;
    // Takes over the other's marks as well as its first record, so fields already found mixed
    // there stay so.
    if (count == 0) {
        *this = other;
        return;
    }
    const InfillProperties &p = other.first;
    // Each index stands for one field and must mean the same in result. Frequencies 20 and 30
    // merged elsewhere come in as first 20 with mixed[3] set; joined to a merge whose first is 20,
    // the firsts agree and the mark alone keeps the field mixed.
    mixed[0] |= other.mixed[0] || !(first.EngravingSpeed == p.EngravingSpeed);
    mixed[1] |= other.mixed[1] || !(first.TravelSpeed == p.TravelSpeed);
    mixed[2] |= other.mixed[2] || !(first.MaxLaserPower == p.MaxLaserPower);
    mixed[3] |= other.mixed[3] || first.Frequency != p.Frequency;
    mixed[4] |= other.mixed[4] || first.PulsePerPixel != p.PulsePerPixel;
    mixed[5] |= other.mixed[5] || first.DPI != p.DPI;
    mixed[6] |= other.mixed[6] || first.EndToEnd != p.EndToEnd;
    mixed[7] |= other.mixed[7] || first.DrawPatternIndex != p.DrawPatternIndex;
    mixed[8] |= other.mixed[8] || !(first.RevOffset == p.RevOffset);
    mixed[9] |= other.mixed[9] || first.BandSelection != p.BandSelection;
    count += other.count;
}

void InfillMerge::add(const InfillProperties &record)
{
    // A single record is a merge of one with nothing marked, so both ways of adding follow the
    // same rules.
    InfillMerge one;
    one.count = 1;
    one.first = record;
    add(one);
}

InfillProperties InfillMerge::result() const
{
    // Works on a copy, so more records can be added after a result was taken. With no record added
    // it gives the default values, without markers.
    InfillProperties r = first;
    if (mixed[0]) r.EngravingSpeed = MixedDoubleMarker;
    if (mixed[1]) r.TravelSpeed = MixedDoubleMarker;
    if (mixed[2]) r.MaxLaserPower = MixedDoubleMarker;
    if (mixed[3]) r.Frequency = MixedIntMarker;
    if (mixed[4]) r.PulsePerPixel = MixedIntMarker;
    if (mixed[5]) r.DPI = MixedIntMarker;
    if (mixed[6]) r.EndToEnd = MixedCheckStateMarker;
    if (mixed[7]) r.DrawPatternIndex = MixedIntMarker;
    if (mixed[8]) r.RevOffset = MixedDoubleMarker;
    if (mixed[9]) r.BandSelection = MixedCheckStateMarker;
    return r;
}

void OutlineMerge::add(const OutlineMerge &other)
{
    if (other.count == 0)
        return;
    if (count == 0) {
        *this = other;
        return;
    }
    const OutlineProperties &p = other.first;
    // The same scheme as InfillMerge::add, with seven fields and an index order of its own, which
    // OutlineMerge::result follows.
    mixed[0] |= other.mixed[0] || !(first.CuttingSpeed == p.CuttingSpeed);
    mixed[1] |= other.mixed[1] || !(first.TravelSpeed == p.TravelSpeed);
    mixed[2] |= other.mixed[2] || !(first.MaxLaserPower == p.MaxLaserPower);
    mixed[3] |= other.mixed[3] || !(first.MinLaserPower == p.MinLaserPower);
    mixed[4] |= other.mixed[4] || first.Frequency != p.Frequency;
    mixed[5] |= other.mixed[5] || first.NoOfPass != p.NoOfPass;
    mixed[6] |= other.mixed[6] || !(first.ZDistance == p.ZDistance);
    count += other.count;
}

void OutlineMerge::add(const OutlineProperties &record)
{
    OutlineMerge one;
    one.count = 1;
    one.first = record;
    add(one);
}

OutlineProperties OutlineMerge::result() const
{
    OutlineProperties r = first;
    if (mixed[0]) r.CuttingSpeed = MixedDoubleMarker;
    if (mixed[1]) r.TravelSpeed = MixedDoubleMarker;
    if (mixed[2]) r.MaxLaserPower = MixedDoubleMarker;
    if (mixed[3]) r.MinLaserPower = MixedDoubleMarker;
    if (mixed[4]) r.Frequency = MixedIntMarker;
    if (mixed[5]) r.NoOfPass = MixedIntMarker;
    if (mixed[6]) r.ZDistance = MixedDoubleMarker;
    return r;
}

InfillProperties mergeInfillProperties(QList<InfillProperties> list)
{
    InfillMerge merge;
    for (const InfillProperties &p : qAsConst(list))
        merge.add(p);
    return merge.result();
}

OutlineProperties mergeOutlineProperties(QList<OutlineProperties> list)
{
    OutlineMerge merge;
    for (const OutlineProperties &p : qAsConst(list))
        merge.add(p);
    return merge.result();
}

QRectF unitedSceneBoundingRect(const QList<QGraphicsItem *> &items)
{
    // Starts as a null rectangle, which a union passes over, so the scene's origin is not drawn
    // in: items at x 10 to 15 and 30 to 35 give 10 to 35. An empty list gives the null rectangle.
    // The pointers must not be null.
    QRectF rect;
    for (QGraphicsItem *item : items)
        rect = rect | item->sceneBoundingRect();
    return rect;
}
