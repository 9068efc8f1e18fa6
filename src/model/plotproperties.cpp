#include "model/plotproperties.h"

#include "model/recordfile.h"

#include <QDebug>
#include <QGraphicsItem>

PlotPropertiesPtr defaultPlotProperties = PlotPropertiesPtr::create();

PlotPropertiesPtr copyOfDefaultPlotProperties()
{
    return defaultPlotProperties ? PlotPropertiesPtr::create(*defaultPlotProperties)
                                 : PlotPropertiesPtr::create();
}

PlotPropertiesPtr readPlotProperties(QDataStream &stream)
{
    PlotPropertiesPtr record = copyOfDefaultPlotProperties();
    stream >> *record;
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

bool loadDefaultPlotProperties(const QString &filePath)
{
    PlotPropertiesPtr record = readPlotPropertiesFile(filePath);
    if (!record) {
        // A damaged preset file must not give every new object zero speeds and powers.
        qWarning() << "loadDefaultPlotProperties: unreadable preset file" << filePath;
        return false;
    }
    // The preset list finds the default by this name.
    record->name = QStringLiteral("Default");
    defaultPlotProperties = record;
    return true;
}

bool InfillProperties::operator==(const InfillProperties &o) const
{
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

InfillProperties mergeInfillProperties(QList<InfillProperties> list)
{
    InfillProperties r = list.takeFirst();
    // A field is mixed as soon as any record differs from the first one (exact
    // comparison: a NaN on either side differs); once mixed it stays so.
    const InfillProperties first = r;
    bool mixed[10] = {};
    for (const InfillProperties &p : qAsConst(list)) {
        mixed[0] |= !(first.EngravingSpeed == p.EngravingSpeed);
        mixed[1] |= !(first.TravelSpeed == p.TravelSpeed);
        mixed[2] |= !(first.MaxLaserPower == p.MaxLaserPower);
        mixed[3] |= first.Frequency != p.Frequency;
        mixed[4] |= first.PulsePerPixel != p.PulsePerPixel;
        mixed[5] |= first.DPI != p.DPI;
        mixed[6] |= first.EndToEnd != p.EndToEnd;
        mixed[7] |= first.DrawPatternIndex != p.DrawPatternIndex;
        mixed[8] |= !(first.RevOffset == p.RevOffset);
        mixed[9] |= first.BandSelection != p.BandSelection;
    }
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

OutlineProperties mergeOutlineProperties(QList<OutlineProperties> list)
{
    OutlineProperties r = list.takeFirst();
    const OutlineProperties first = r;
    bool mixed[7] = {};
    for (const OutlineProperties &p : qAsConst(list)) {
        mixed[0] |= !(first.CuttingSpeed == p.CuttingSpeed);
        mixed[1] |= !(first.TravelSpeed == p.TravelSpeed);
        mixed[2] |= !(first.MaxLaserPower == p.MaxLaserPower);
        mixed[3] |= !(first.MinLaserPower == p.MinLaserPower);
        mixed[4] |= first.Frequency != p.Frequency;
        mixed[5] |= first.NoOfPass != p.NoOfPass;
        mixed[6] |= !(first.ZDistance == p.ZDistance);
    }
    if (mixed[0]) r.CuttingSpeed = MixedDoubleMarker;
    if (mixed[1]) r.TravelSpeed = MixedDoubleMarker;
    if (mixed[2]) r.MaxLaserPower = MixedDoubleMarker;
    if (mixed[3]) r.MinLaserPower = MixedDoubleMarker;
    if (mixed[4]) r.Frequency = MixedIntMarker;
    if (mixed[5]) r.NoOfPass = MixedIntMarker;
    if (mixed[6]) r.ZDistance = MixedDoubleMarker;
    return r;
}

QRectF unitedSceneBoundingRect(const QList<QGraphicsItem *> &items)
{
    QRectF rect;
    for (QGraphicsItem *item : items)
        rect = rect | item->sceneBoundingRect();
    return rect;
}
