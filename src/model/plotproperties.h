#pragma once
// Laser settings records: how an object's area is engraved (infill) and how its
// outline is cut (outline), their stream form, the shared default record and the
// merge of the records of a multi-selection.
#include <QDataStream>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSharedPointer>
#include <QString>

class QGraphicsItem;

namespace laserranges {
class RangeReport;
struct Change;
}

struct InfillProperties
{
    double EngravingSpeed = 500;
    double TravelSpeed = 300;
    double MaxLaserPower = 4;
    qint32 Frequency = 20000;
    qint32 PulsePerPixel = 100;
    qint32 DPI = 264;
    qint32 EndToEnd = 2;          // Qt::CheckState
    qint32 DrawPatternIndex = 2;  // "TD-Both"
    double RevOffset = 0.3;
    qint32 BandSelection = 2;     // Qt::CheckState

    bool operator==(const InfillProperties &o) const;
    bool operator!=(const InfillProperties &o) const { return !(*this == o); }
};

struct OutlineProperties
{
    double CuttingSpeed = 30;
    double TravelSpeed = 300;
    double MaxLaserPower = 4;
    double MinLaserPower = 4;
    qint32 Frequency = 20000;
    qint32 NoOfPass = 1;
    double ZDistance = 0;

    bool operator==(const OutlineProperties &o) const;
    bool operator!=(const OutlineProperties &o) const { return !(*this == o); }
};

struct PlotProperties
{
    QString name = QStringLiteral("Default");
    InfillProperties infill;
    OutlineProperties outline;
    // The one object for which a field edit of the settings panel made this record ("Custom");
    // that object's later edits write into it in place. Null for every shared record (presets,
    // the default, records read from files). Not part of the stored record or of equality.
    QPointer<QObject> privateOwner;

    bool operator==(const PlotProperties &o) const
    {
        return name == o.name && infill == o.infill && outline == o.outline;
    }
    bool operator!=(const PlotProperties &o) const { return !(*this == o); }
};

// Records are shared by the objects that point at them, by the preset list and by
// the scene's selection summary; a record lives as long as anything refers to it.
using PlotPropertiesPtr = QSharedPointer<PlotProperties>;

// The built-in default record ("Default"), shared by every new object. The preset
// list may replace it at start-up with the record read from "Default.vtp".
extern PlotPropertiesPtr defaultPlotProperties;

// A new record that copies the current default record (the starting point of
// every record read from a stream).
PlotPropertiesPtr copyOfDefaultPlotProperties();

// The record itself when its speeds are within the ones the machine configuration allows now;
// else a copy of it under the same name with every setting brought within the limits in force
// (what was brought goes to `changes`), one copy shared by every call while neither the record
// nor those speeds change. Any thread may ask.
PlotPropertiesPtr withinSpeedLimits(const PlotPropertiesPtr &record, QList<laserranges::Change> *changes = nullptr);
// What a new object starts with: the default record, within the speeds allowed now. An object
// made before a speed was lowered keeps its record.
PlotPropertiesPtr plotPropertiesForNewObjects();

// Reads one record as item records and preset files hold it (name, infill,
// outline) into a new copy of the default record; null when the stream fails.
PlotPropertiesPtr readPlotProperties(QDataStream &stream);

// Reads a preset file (one whole record and nothing after it) into a new copy of
// the default record; null when the file is missing, short or damaged.
PlotPropertiesPtr readPlotPropertiesFile(const QString &filePath);
// Writes a preset file without ever leaving a half-written one; false on failure.
bool writePlotPropertiesFile(const QString &filePath, const PlotProperties &record);

// The preset list's start-up step: when the preset file at `filePath`
// ("savedPlotProperties/Default.vtp") reads completely, its record, named
// "Default" whatever name the file stores and brought into range (what was changed goes to
// `report`), becomes the default record. Returns whether it did; otherwise the default stays
// as it was.
bool loadDefaultPlotProperties(const QString &filePath, laserranges::RangeReport *report = nullptr);

// Mixed-value markers of the merge.
constexpr double MixedDoubleMarker = 1e8;
constexpr qint32 MixedIntMarker = 100000000;
constexpr qint32 MixedCheckStateMarker = 1;

QDataStream &operator<<(QDataStream &stream, const InfillProperties &p);
QDataStream &operator>>(QDataStream &stream, InfillProperties &p);
QDataStream &operator<<(QDataStream &stream, const OutlineProperties &p);
QDataStream &operator>>(QDataStream &stream, OutlineProperties &p);
// A whole record: the name, then the infill and the outline fields.
QDataStream &operator<<(QDataStream &stream, const PlotProperties &p);
QDataStream &operator>>(QDataStream &stream, PlotProperties &p);

// The records of a multi-selection reduced to one, a record (or a whole merge) at a time: the
// first record, with every field in which any record differs from it marked as mixed.
struct InfillMerge
{
    int count = 0;
    InfillProperties first;
    bool mixed[10] = {};

    void add(const InfillProperties &record);
    void add(const InfillMerge &other);
    // Only when count is not 0.
    InfillProperties result() const;
};

struct OutlineMerge
{
    int count = 0;
    OutlineProperties first;
    bool mixed[7] = {};

    void add(const OutlineProperties &record);
    void add(const OutlineMerge &other);
    OutlineProperties result() const;
};

// Reduce the records of a multi-selection to one; the list must not be empty.
InfillProperties mergeInfillProperties(QList<InfillProperties> list);
OutlineProperties mergeOutlineProperties(QList<OutlineProperties> list);

// Union of the scene bounding rectangles of the items, starting from a null rectangle.
QRectF unitedSceneBoundingRect(const QList<QGraphicsItem *> &items);
