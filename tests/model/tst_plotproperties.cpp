/*
 * Checks the plot property records in three respects: their stream form, the preset file that
 * replaces the shared default, and the merging of several records into one that marks differing
 * fields. The merge functions are held against literal expected rows and against a plain
 * field-by-field merge written here, which random records run through as well. The default record
 * is a global shared pointer, so a test that replaces it puts the earlier pointer back. Further
 * tests cover the united bounding rectangle of graphics items and how long a record shared by
 * drawings lives.
 */
#include "goldenrecords.h"
#include "modelfixture.h"
#include "testregistry.h"

#include "model/plotproperties.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// The merge as the history of the settings panel describes it: compare every
// field with the result's current value and set the marker where they differ.
template <typename T>
void partMerge(T &result, const T &value, T marker)
{
    // The marker is absorbing: for 264, 500, 264 the second value sets 100000000, and the third
    // differs from that and sets it again. NaN equals nothing, itself included, so two NaN values
    // also end as the marker.
    if (!(result == value))
        result = marker;
}

// The list is taken by value, so takeFirst shortens only this copy. It must hold at least one
// record, which supplies the starting value of each field.
InfillProperties plainMergeInfill(QList<InfillProperties> list)
{
    InfillProperties r = list.takeFirst();
    for (const InfillProperties &p : list) {
        partMerge(r.EngravingSpeed, p.EngravingSpeed, MixedDoubleMarker);
        partMerge(r.TravelSpeed, p.TravelSpeed, MixedDoubleMarker);
        partMerge(r.MaxLaserPower, p.MaxLaserPower, MixedDoubleMarker);
        // T is deduced from all three arguments, so a marker of the wrong type for its field does
        // not compile.
        partMerge(r.Frequency, p.Frequency, MixedIntMarker);
        partMerge(r.PulsePerPixel, p.PulsePerPixel, MixedIntMarker);
        partMerge(r.DPI, p.DPI, MixedIntMarker);
        // This marker is 1, a value a record may hold itself: 2 and 0 give 1 because they differ,
        // while 1 and 1 give 1 because they agree.
        partMerge(r.EndToEnd, p.EndToEnd, MixedCheckStateMarker);
        partMerge(r.DrawPatternIndex, p.DrawPatternIndex, MixedIntMarker);
        partMerge(r.RevOffset, p.RevOffset, MixedDoubleMarker);
        partMerge(r.BandSelection, p.BandSelection, MixedCheckStateMarker);
    }
    return r;
}

// Works as the infill version does, with the same need for a non-empty list.
OutlineProperties plainMergeOutline(QList<OutlineProperties> list)
{
    OutlineProperties r = list.takeFirst();
    for (const OutlineProperties &p : list) {
        partMerge(r.CuttingSpeed, p.CuttingSpeed, MixedDoubleMarker);
        partMerge(r.TravelSpeed, p.TravelSpeed, MixedDoubleMarker);
        partMerge(r.MaxLaserPower, p.MaxLaserPower, MixedDoubleMarker);
        partMerge(r.MinLaserPower, p.MinLaserPower, MixedDoubleMarker);
        partMerge(r.Frequency, p.Frequency, MixedIntMarker);
        partMerge(r.NoOfPass, p.NoOfPass, MixedIntMarker);
        partMerge(r.ZDistance, p.ZDistance, MixedDoubleMarker);
    }
    return r;
}

// Version 0 stands for leaving the stream at its default version. The stream writes straight into
// the array, so the bytes are complete before the stream is destroyed.
QByteArray streamed(const PlotProperties &p, int version = 0)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    if (version)
        out.setVersion(version);
    out << p;
    return bytes;
}

// Starts from a default record, so a data row names just the field in which it departs from the
// others.
InfillProperties infillWith(std::function<void(InfillProperties &)> change)
{
    InfillProperties p;
    change(p);
    return p;
}

} // namespace

// QTest::addColumn and QFETCH carry values as QVariant, which needs these types declared; the
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QList<InfillProperties>)
Q_DECLARE_METATYPE(InfillProperties)

class TestPlotProperties : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    void defaultRecordStreamsToItsExactBytes()
    {
        const QByteArray expected = golden::defaultPlotPropertiesBytes();
        // Comparing the size first makes an added or dropped field show up as a plain number
        // before the bytes are compared.
        QCOMPARE(expected.size(), 122);
        QCOMPARE(streamed(*defaultPlotProperties), expected);
        // The document file pins version 17, the preset files use the default.
        QCOMPARE(streamed(*defaultPlotProperties, QDataStream::Qt_5_15), expected);
        QCOMPARE(streamed(*defaultPlotProperties, 17), expected);
    }

    void readingReplacesTheWholeRecordNameIncluded()
    {
        PlotProperties custom;
        custom.name = QStringLiteral("Custom");
        custom.infill.DPI = 300;
        custom.outline.NoOfPass = 3;
        const QByteArray bytes = streamed(custom);

        // The target begins with the default's values, so a field the reading skipped would differ
        // from the custom record.
        PlotPropertiesPtr read = copyOfDefaultPlotProperties();
        QDataStream in(bytes);
        in >> *read;
        QCOMPARE(in.status(), QDataStream::Ok);
        QCOMPARE(*read, custom);
        // The copy is a record of its own: reading into it must leave the shared default alone.
        QCOMPARE(defaultPlotProperties->name, QStringLiteral("Default"));
    }

    void aShortStreamReportsItsStatus()
    {
        // Cuts the 122 bytes at 60, so the reading runs out partway through the record.
        const QByteArray bytes = streamed(*defaultPlotProperties).left(60);
        PlotProperties read;
        QDataStream in(bytes);
        in >> read;
        QCOMPARE(in.status(), QDataStream::ReadPastEnd);
        // QDataStream sets a number to zero once the bytes run out, so only the status tells this
        // from a stored zero.
        QCOMPARE(read.outline.CuttingSpeed, 0.0);
    }

    void defaultPresetFileReplacesTheBuiltInRecord()
    {
        // Kept for the last line of the test, since later tests compare against the built-in
        // default.
        const PlotPropertiesPtr builtIn = defaultPlotProperties;
        QTemporaryDir dir;
        PlotProperties preset;
        preset.name = QStringLiteral("Stored");  // the preset list finds the default by its name
        preset.infill.DPI = 508;
        const QString path = dir.filePath("Default.vtp");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(streamed(preset));
        // Closing writes out what QFile still buffers; the loader opens the file by its path and
        // needs all of it.
        file.close();

        QVERIFY(loadDefaultPlotProperties(path));
        QCOMPARE(defaultPlotProperties->infill.DPI, 508);
        // The stored name gives way to "Default", while the DPI of 508 comes from the file.
        QCOMPARE(defaultPlotProperties->name, QStringLiteral("Default"));
        // A new drawing takes the default in force when it is made. The comparison is between
        // pointers, so it must share the record, not hold an equal one.
        MV_DrawingItem item(modeltest::rectPath(0, 0, 5, 5), "a", QTransform());
        QCOMPARE(item.plotProperties, defaultPlotProperties);
        defaultPlotProperties = builtIn;
    }

    void damagedOrMissingPresetFileKeepsTheDefault()
    {
        const PlotPropertiesPtr builtIn = defaultPlotProperties;
        QTemporaryDir dir;
        const QString path = dir.filePath("Default.vtp");
        QVERIFY(!loadDefaultPlotProperties(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(streamed(PlotProperties()).left(50));
        file.close();
        QVERIFY(!loadDefaultPlotProperties(path));
        // Compares pointers: neither the missing file nor the one cut to 50 bytes may put another
        // record in place.
        QCOMPARE(defaultPlotProperties, builtIn);
    }

    void mergeInfill_data()
    {
        QTest::addColumn<QList<InfillProperties>>("records");
        QTest::addColumn<InfillProperties>("expected");
        const InfillProperties base;
        QTest::newRow("one record") << QList<InfillProperties>{base} << base;
        QTest::newRow("speeds 500 and 400")
            << QList<InfillProperties>{base, infillWith([](InfillProperties &p) { p.EngravingSpeed = 400; })}
            << infillWith([](InfillProperties &p) { p.EngravingSpeed = 1e8; });
        QTest::newRow("end to end 2 and 0")
            << QList<InfillProperties>{base, infillWith([](InfillProperties &p) { p.EndToEnd = 0; })}
            << infillWith([](InfillProperties &p) { p.EndToEnd = 1; });
        const InfillProperties partial = infillWith([](InfillProperties &p) { p.EndToEnd = 1; });
        QTest::newRow("end to end 1 and 1") << QList<InfillProperties>{partial, partial} << partial;
        QTest::newRow("pattern 2 and 5 is an integer")
            << QList<InfillProperties>{base, infillWith([](InfillProperties &p) { p.DrawPatternIndex = 5; })}
            << infillWith([](InfillProperties &p) { p.DrawPatternIndex = 100000000; });
        // Here the default record comes second, which shows that the mark does not depend on which
        // record leads.
        QTest::newRow("band selection 0 and 2")
            << QList<InfillProperties>{infillWith([](InfillProperties &p) { p.BandSelection = 0; }), base}
            << infillWith([](InfillProperties &p) { p.BandSelection = 1; });
        // 0.30000000000000004 is the double next above 0.3, so even the smallest possible
        // difference counts.
        QTest::newRow("no tolerance")
            << QList<InfillProperties>{base, infillWith([](InfillProperties &p) { p.RevOffset = 0.30000000000000004; })}
            << infillWith([](InfillProperties &p) { p.RevOffset = 1e8; });
        const InfillProperties b = infillWith([](InfillProperties &p) { p.DPI = 500; });
        // A B A ends on its starting value, so comparing just the first and last would miss B. In
        // B A A the last two agree, so comparing just the last pair would miss it.
        QTest::newRow("A B A") << QList<InfillProperties>{base, b, base}
                               << infillWith([](InfillProperties &p) { p.DPI = 100000000; });
        QTest::newRow("B A A") << QList<InfillProperties>{b, base, base}
                               << infillWith([](InfillProperties &p) { p.DPI = 100000000; });
        QTest::newRow("a later record equal to the marker stays mixed")
            << QList<InfillProperties>{base, b, infillWith([](InfillProperties &p) { p.DPI = 100000000; })}
            << infillWith([](InfillProperties &p) { p.DPI = 100000000; });
    }

    void mergeInfill()
    {
        QFETCH(QList<InfillProperties>, records);
        QFETCH(InfillProperties, expected);
        QCOMPARE(mergeInfillProperties(records), expected);
    }

    void mergeOutlineMarksEveryDifferingField()
    {
        OutlineProperties a, b;
        b.CuttingSpeed = 31;
        b.NoOfPass = 2;
        // Starts from the defaults, so the fields that agree must come through with their value
        // unchanged.
        OutlineProperties expected;
        expected.CuttingSpeed = 1e8;
        expected.NoOfPass = 100000000;
        QCOMPARE(mergeOutlineProperties({a, b, a}), expected);
        QCOMPARE(mergeOutlineProperties({a}), a);
    }

    void aNaNAmongSeveralRecordsIsMixed()
    {
        InfillProperties a, b;
        a.TravelSpeed = std::numeric_limits<double>::quiet_NaN();
        b.TravelSpeed = std::numeric_limits<double>::quiet_NaN();
        // Looks at the one field, because a comparison of whole records holding NaN could not
        // succeed.
        QCOMPARE(mergeInfillProperties({a, b}).TravelSpeed, 1e8);
        // With a single record nothing is compared, so the NaN passes through as it is.
        QVERIFY(std::isnan(mergeInfillProperties({a}).TravelSpeed));
        // Also when each NaN is the first of a merge of its own.
        InfillMerge first, second;
        // Each merge holds one record and has compared nothing yet, so the mark can only arise
        // when the two are joined.
        first.add(a);
        second.add(b);
        first.add(second);
        QCOMPARE(first.result().TravelSpeed, 1e8);
    }

    // Random records drawn from few values per field, so that equal and differing
    // fields both occur, merged against the plain version above.
    void mergeMatchesThePlainVersion()
    {
        // The fixed seed gives the same records on each run, so a failure can be repeated.
        QRandomGenerator random(20261214);
        auto pick = [&](std::initializer_list<double> values) {
            return *(values.begin() + random.bounded(int(values.size())));
        };
        for (int round = 0; round < 500; ++round) {
            QList<InfillProperties> infills;
            QList<OutlineProperties> outlines;
            // Gives 1 to 5 records; the plain merge cannot take an empty list.
            const int count = 1 + random.bounded(5);
            for (int i = 0; i < count; ++i) {
                InfillProperties p;
                // The marker is among the values drawn, so records that already look mixed are
                // covered too.
                p.EngravingSpeed = pick({500, 400, 1e8});
                p.TravelSpeed = pick({300, 301});
                p.DPI = int(pick({264, 300, 100000000}));
                p.EndToEnd = int(pick({0, 1, 2}));
                p.RevOffset = pick({0.3, 0.30000000000000004});
                p.BandSelection = int(pick({0, 2}));
                infills << p;
                OutlineProperties o;
                o.MinLaserPower = pick({4, 5});
                o.NoOfPass = int(pick({1, 2}));
                o.ZDistance = pick({0, 1e8});
                outlines << o;
            }
            QCOMPARE(mergeInfillProperties(infills), plainMergeInfill(infills));
            QCOMPARE(mergeOutlineProperties(outlines), plainMergeOutline(outlines));
            // Merged in two parts (as a selection gathered over several turns is), then the
            // parts merged: the same as all at once.
            const int split = random.bounded(count + 1);
            InfillMerge infillHead, infillTail;
            OutlineMerge outlineHead, outlineTail;
            for (int i = 0; i < count; ++i) {
                (i < split ? infillHead : infillTail).add(infills.at(i));
                (i < split ? outlineHead : outlineTail).add(outlines.at(i));
            }
            infillHead.add(infillTail);
            outlineHead.add(outlineTail);
            QCOMPARE(infillHead.count, count);
            QCOMPARE(infillHead.result(), plainMergeInfill(infills));
            QCOMPARE(outlineHead.result(), plainMergeOutline(outlines));
        }
    }

    void unitedSceneBoundingRectUnitesSceneRects()
    {
        QCOMPARE(unitedSceneBoundingRect({}), QRectF(0, 0, 0, 0));

        QGraphicsRectItem square(0, 0, 10, 10);
        // A pen would widen the bounding rectangle by half its width on each side and spoil the
        // exact numbers.
        square.setPen(Qt::NoPen);
        square.setPos(100, 100);
        QCOMPARE(unitedSceneBoundingRect({&square}), QRectF(100, 100, 10, 10));

        QGraphicsLineItem line(0, 0, 20, 0);
        line.setPen(Qt::NoPen);
        line.setPos(200, 50);
        // The line's rectangle has no height but must still count: x runs from 100 to 220 and y
        // from 50 to 110, hence 120 by 60.
        QCOMPARE(unitedSceneBoundingRect({&square, &line}), QRectF(100, 50, 120, 60));
    }

    void recordsLiveAsLongAsSomethingPointsAtThem()
    {
        // A weak pointer does not keep the record alive, so it can report when the last owner has
        // gone.
        QWeakPointer<PlotProperties> watch;
        {
            auto *a = new MV_DrawingItem(modeltest::rectPath(0, 0, 5, 5), "a", QTransform());
            auto *b = new MV_DrawingItem(modeltest::rectPath(0, 0, 5, 5), "b", QTransform());
            QCOMPARE(a->plotProperties, defaultPlotProperties);
            PlotPropertiesPtr preset = PlotPropertiesPtr::create();
            preset->name = QStringLiteral("Wood");
            watch = preset;
            a->plotProperties = preset;
            b->plotProperties = preset;
            // From here the two drawings are the sole owners: deleting the first leaves the
            // record, deleting the second frees it.
            preset.reset();
            delete a;
            QVERIFY(!watch.isNull());
            QCOMPARE(b->plotProperties->name, QStringLiteral("Wood"));
            delete b;
        }
        QVERIFY(watch.isNull());
    }
};

// The moc output is included after the class because Q_OBJECT is used in a source file, and that
// output needs the full class definition.
VT_REGISTER_TEST(TestPlotProperties);
#include "tst_plotproperties.moc"
