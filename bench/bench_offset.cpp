// The offset tool on real drawings and generated families, at the ends of its field (-10 and
// 20 mm) and at 1 mm, with round joins and the arc tolerance the tool sets (3 um), each next to
// GEOS's buffer of the same polygons in the same run.
//
// Each drawing is one object as Add SVG makes it, flattened as the offset tool takes it (every
// path's fragments joined and thinned: getPolygonsFromPath of the group's path). Drawings:
//   real ones: librsvg's Wilber, and the largest clipart of the openclipart-svg package
//     (VT_BENCH_CLIPART=<n>, default 8; `scripts/install-deps --bench` unpacks the package into
//     the test data cache), when they are there;
//   the generated families of bench_booleans: "strokes", 2,000 bands crossing one another and
//     themselves; "traced", a traced colour map; "fan100" and "fan400", thin triangles crossing
//     at tiny angles; "stacked200", a circle stacked 200 times 0.3 um apart; "bands2000", bands
//     10 um wide running along one another.
// The peers are GEOS's buffer with round joins and as many segments to a quarter circle as the
// tool's arc tolerance gives at that distance (the same curve):
//   "same region": GEOS unites the polygons as it reads them (below; the noding of the same
//     input that ours does to make its region), then buffers the region the offset grows: what
//     the polygons fill under the nonzero rule (worked out by us beforehand, untimed), handed to
//     GEOS as its outlines with their holes. The ratio is ours over this peer: the same input
//     united, the same region grown by the same distance with the same curve.
//   "GEOS": of GEOS's own reading of the polygons: each ring made valid as a polygon (collapsed
//     ones left out) and all united, then buffered. Where strokes or holes run against a shape
//     under them, this region is another one: each ring fills what it encloses, so the holes are
//     gone (a drawing's 11,000 holes, its cut-outs, and the slivers between nearly coincident
//     edges), and GEOS grows far less than the nonzero region has. Given for comparison;
//     "GEOS 8" is the same with GEOS's default 8 segments (a coarser curve: up to 0.1 mm off at
//     20 mm).
// With VT_BENCH_OLD=1, the clipping library's own offset, as the tool used it before, is timed
// too (capped).
//
// Each run is a child process, at most VT_BENCH_CAP seconds (default 60), its time the processor
// time it spent, "peak" how far its peak resident memory grew (see geometrybench.h). The
// benchmark starts over with its heap on large pages, as the program does.
#include "geometry/polygonclipper.h"
#include "geometrybench.h"
#include "platform/largepages.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>

#include <clipper.hpp>

namespace {

using namespace geometrybench;

QString testDataDir()
{
    return qEnvironmentVariableIsSet("VANTREL_TESTDATA_DIR") ? qEnvironmentVariable("VANTREL_TESTDATA_DIR")
                                                             : QDir::homePath() + QStringLiteral("/.cache/vantrel-testdata");
}

QList<Drawing> drawings(const QTemporaryDir &dir)
{
    QList<Drawing> list;
    Drawing d;
    const QString wilber = testDataDir()
                           + QStringLiteral("/librsvg2-tests/usr/libexec/installed-tests/RSVG/fixtures/dimensions/"
                                            "bug760112-wilber.svg");
    if (QFile::exists(wilber) && readDrawing(QStringLiteral("Wilber"), wilber, d))
        list << d;
    // The largest clipart files, by size.
    QList<QFileInfo> clipart;
    QDirIterator it(testDataDir() + QStringLiteral("/openclipart-svg/usr/share/openclipart/svg"), {QStringLiteral("*.svg")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        clipart << it.fileInfo();
    }
    std::sort(clipart.begin(), clipart.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.size() != b.size() ? a.size() > b.size() : a.filePath() < b.filePath();
    });
    const int wanted = qEnvironmentVariableIsSet("VT_BENCH_CLIPART") ? qEnvironmentVariableIntValue("VT_BENCH_CLIPART") : 8;
    int taken = 0;
    QStringList names;
    for (const QFileInfo &file : qAsConst(clipart)) {
        if (taken >= wanted)
            break;
        // The package holds some drawings twice, in two folders.
        if (names.contains(file.completeBaseName()))
            continue;
        names << file.completeBaseName();
        if (readDrawing(file.completeBaseName(), file.filePath(), d) && d.simplifyInput.size() > 1) {
            list << d;
            ++taken;
        }
    }
    if (clipart.isEmpty())
        std::printf("(the clipart is not unpacked: scripts/install-deps --bench)\n");
    list += generatedDrawings(dir);
    return list;
}

// The tool's arc tolerance, in units of 1 um.
constexpr double ArcTolerance = 3.0;

// GEOS's segments to a quarter circle for the curve the tool makes at that distance: the tool
// turns round a full circle in pi / acos(1 - tolerance / distance) steps.
int quadrantSegments(double distanceMm)
{
    const double units = std::abs(distanceMm) * 1000;
    const double tolerance = std::min(ArcTolerance, units * 0.25);
    double steps = M_PI / std::acos(1 - tolerance / units);
    steps = std::min(steps, units * M_PI);
    return std::max(1, int(std::ceil(steps / 4)));
}

int ringsOf(GEOSContextHandle_t h, const GEOSGeometry *g)
{
    int rings = 0;
    for (int i = 0; g && i < GEOSGetNumGeometries_r(h, g); ++i) {
        const GEOSGeometry *part = GEOSGetGeometryN_r(h, g, i);
        if (GEOSGeomTypeId_r(h, part) == GEOS_POLYGON)
            rings += 1 + GEOSGetNumInteriorRings_r(h, part);
    }
    return rings;
}

// GEOS's buffer of `region` (taken) with round joins; its rings.
int bufferedRings(GeosContext &geos, GEOSGeometry *region, double distanceMm, int segments)
{
    GEOSBufferParams *params = GEOSBufferParams_create_r(geos.h);
    GEOSBufferParams_setJoinStyle_r(geos.h, params, GEOSBUF_JOIN_ROUND);
    GEOSBufferParams_setQuadrantSegments_r(geos.h, params, segments);
    GEOSGeometry *grown = GEOSBufferWithParams_r(geos.h, region, params, distanceMm);
    GEOSBufferParams_destroy_r(geos.h, params);
    GEOSGeom_destroy_r(geos.h, region);
    const int rings = grown ? ringsOf(geos.h, grown) : -1;
    if (grown)
        GEOSGeom_destroy_r(geos.h, grown);
    return rings;
}

// GEOS: valid, united, buffered; its rings.
int geosOffset(const QList<QPolygonF> &polygons, double distanceMm, int segments)
{
    GeosContext geos;
    GEOSGeometry *all = geos.collection(polygons);
    GEOSGeometry *region = GEOSUnaryUnion_r(geos.h, all);
    GEOSGeom_destroy_r(geos.h, all);
    if (!region)
        return -1;
    return bufferedRings(geos, region, distanceMm, segments);
}

// The region as GEOS takes it: each outline with the holes right inside it, in millimetres.
QList<QList<QPolygonF>> nested(const QList<QPolygonF> &rings)
{
    const PolygonClipper clipper{};
    ClipperLib::Clipper c;
    c.AddPaths(clipper.toPaths(rings), ClipperLib::ptSubject, true);
    ClipperLib::PolyTree tree;
    c.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    QList<QList<QPolygonF>> polygons;
    std::vector<const ClipperLib::PolyNode *> outlines(tree.Childs.begin(), tree.Childs.end());
    while (!outlines.empty()) {
        const ClipperLib::PolyNode *outline = outlines.back();
        outlines.pop_back();
        QList<QPolygonF> polygon{clipper.toPolygon(outline->Contour)};
        for (const ClipperLib::PolyNode *hole : outline->Childs) {
            polygon << clipper.toPolygon(hole->Contour);
            outlines.insert(outlines.end(), hole->Childs.begin(), hole->Childs.end());
        }
        polygons << polygon;
    }
    return polygons;
}

// GEOS's buffer of the region given as outlines with their holes; its rings.
int geosRegionOffset(const QList<QList<QPolygonF>> &region, double distanceMm, int segments)
{
    GeosContext geos;
    std::vector<GEOSGeometry *> polygons;
    const auto ring = [&](const QPolygonF &polygon) {
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(geos.h, unsigned(polygon.size() + 1), 2);
        for (int i = 0; i <= polygon.size(); ++i) {
            const QPointF &p = polygon[i % polygon.size()];
            GEOSCoordSeq_setXY_r(geos.h, seq, unsigned(i), p.x(), p.y());
        }
        return GEOSGeom_createLinearRing_r(geos.h, seq);
    };
    for (const QList<QPolygonF> &polygon : region) {
        std::vector<GEOSGeometry *> holes;
        for (int i = 1; i < polygon.size(); ++i)
            holes.push_back(ring(polygon[i]));
        polygons.push_back(GEOSGeom_createPolygon_r(geos.h, ring(polygon.first()), holes.data(), unsigned(holes.size())));
    }
    return bufferedRings(geos, GEOSGeom_createCollection_r(geos.h, GEOS_MULTIPOLYGON, polygons.data(), unsigned(polygons.size())),
                         distanceMm, segments);
}

// GEOS's union of the polygons as it reads them, then its buffer of `region`.
int geosUnionThenRegionOffset(const QList<QPolygonF> &polygons, const QList<QList<QPolygonF>> &region, double distanceMm,
                              int segments)
{
    {
        GeosContext geos;
        GEOSGeometry *all = geos.collection(polygons);
        GEOSGeometry *united = GEOSUnaryUnion_r(geos.h, all);
        GEOSGeom_destroy_r(geos.h, all);
        if (united)
            GEOSGeom_destroy_r(geos.h, united);
    }
    return geosRegionOffset(region, distanceMm, segments);
}

// The clipping library's own offset, as the tool used it before.
int libraryOffset(const QList<QPolygonF> &polygons, double distanceMm)
{
    const PolygonClipper clipper{};
    ClipperLib::ClipperOffset offset(2.0, 0.25);
    offset.ArcTolerance = ArcTolerance;
    offset.AddPaths(clipper.toPaths(polygons), ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    ClipperLib::Paths solution;
    offset.Execute(solution, double(float(distanceMm) * 1000.0f));
    return int(solution.size());
}

QByteArray timeText(const Timed &t, int cap)
{
    if (t.capped)
        return QByteArray("> ") + QByteArray::number(cap) + " s";
    if (t.failed)
        return "failed";
    return QByteArray::number(t.ms, 'f', 1) + " ms";
}

} // namespace

int main(int argc, char **argv)
{
    // As the program runs: its heap on large pages where the system gives them on request.
    platform::restartWithLargeHeapPages(argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.warning=false"));
    const int cap = qEnvironmentVariableIsSet("VT_BENCH_CAP") ? qEnvironmentVariableIntValue("VT_BENCH_CAP") : 60;
    const bool old = qEnvironmentVariableIntValue("VT_BENCH_OLD") != 0;
    QTemporaryDir dir;
    const QStringList only = app.arguments().mid(1);
    std::printf("%-34s %6s %12s %7s %8s %12s %7s %8s %8s %12s %7s %8s %12s %8s%s\n", "drawing", "mm", "ours", "rings", "peak",
                "same region", "rings", "peak", "ratio", "GEOS", "rings", "peak", "GEOS 8", "peak", old ? "      library's own" : "");
    double worstReal = 0, worstGenerated = 0;
    for (const Drawing &d : drawings(dir)) {
        if (!only.isEmpty() && !only.contains(d.name))
            continue;
        int points = 0;
        for (const QPolygonF &polygon : d.simplifyInput)
            points += polygon.size();
        std::printf("%s: %d paths, %d polygons, %d points as the offset takes them\n", qPrintable(d.name), d.paths,
                    int(d.simplifyInput.size()), points);
        const bool generated = d.file.startsWith(dir.path());
        // The region ours grows: the offset by nothing.
        const QList<QList<QPolygonF>> region = nested(PolygonClipper().offsetPolygons(d.simplifyInput, 0.0f, ClipperLib::jtRound, ArcTolerance));
        int holes = 0;
        for (const QList<QPolygonF> &polygon : region)
            holes += polygon.size() - 1;
        std::printf("  its region under the nonzero rule: %d outlines, %d holes\n", int(region.size()), holes);
        for (const double distance : {-10.0, 1.0, 20.0}) {
            const Timed ours = inChild([&] {
                return int(PolygonClipper().offsetPolygons(d.simplifyInput, float(distance), ClipperLib::jtRound, ArcTolerance).size());
            }, cap);
            const Timed peer = inChild([&] { return geosUnionThenRegionOffset(d.simplifyInput, region, distance, quadrantSegments(distance)); }, cap);
            const Timed own = inChild([&] { return geosOffset(d.simplifyInput, distance, quadrantSegments(distance)); }, cap);
            const Timed coarse = inChild([&] { return geosOffset(d.simplifyInput, distance, 8); }, cap);
            QByteArray ratio = "-";
            if (!peer.capped && !peer.failed && !ours.failed) {
                const double r = ours.capped ? cap * 1000.0 / peer.ms : ours.ms / peer.ms;
                ratio = (ours.capped ? "> " : "") + QByteArray::number(r, 'f', 2) + "x";
                (generated ? worstGenerated : worstReal) = std::max(generated ? worstGenerated : worstReal, r);
            } else if (peer.capped && !ours.capped && !ours.failed) {
                // GEOS did not end: ours took less than this share of the cap.
                ratio = "< " + QByteArray::number(ours.ms / (cap * 1000.0), 'f', 2) + "x";
            }
            QByteArray library;
            if (old) {
                const Timed before = inChild([&] { return libraryOffset(d.simplifyInput, distance); }, cap);
                library = "  " + timeText(before, cap) + " " + QByteArray::number(before.peakMb, 'f', 0) + " MB";
            }
            std::printf("%-34s %6.0f %12s %7d %5.0f MB %12s %7d %5.0f MB %8s %12s %7d %5.0f MB %12s %5.0f MB%s\n", "", distance,
                        timeText(ours, cap).constData(), ours.rings, ours.peakMb, timeText(peer, cap).constData(), peer.rings,
                        peer.peakMb, ratio.constData(), timeText(own, cap).constData(), own.rings, own.peakMb,
                        timeText(coarse, cap).constData(), coarse.peakMb, library.constData());
        }
    }
    std::printf("worst ratio over GEOS, same region: real drawings %.2fx, generated %.2fx\n", worstReal, worstGenerated);
    return 0;
}
