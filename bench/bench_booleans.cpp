// The vector tools' six operations on drawings of thousands of overlapping paths, each next to
// GEOS's union of the same polygons in the same run (GEOSUnaryUnion, the engine behind the
// tests' reference), and the window while one of them runs.
//
// Drawings, each one object as Add SVG makes it (its polygons: every subpath of every path, as
// the tools take them from the imported group):
//   the largest real drawing of the SVG test corpus (librsvg's Wilber), when it is unpacked;
//   "strokes": clipart whose strokes were converted to outlines: 2,000 closed bands, crossing
//     each other and themselves where they bend (a point of the drawing lies in 1.7 of them on
//     average);
//   "traced": a traced picture: regions of a colour map sharing their edges exactly, some with
//     holes, and a layer of blobs over them;
//   and generated bundles of edges running along one another, which a noder can no longer tell
//   apart by cutting the drawing's box: "fan 100" and "fan 400", thin triangles 100 mm long
//   whose long edges cross at tiny angles (their tips 1 um apart, their bases 2 um apart in
//   shuffled order); "stacked 200", a 64-sided circle stacked 200 times, each copy moved on
//   0.3 um; "bands 2000", stroke-like bands 100 mm long and 10 um wide, each turned 1e-5 rad
//   from the one before and started 1 um beside it, each crossing the few after it;
//   and, for this benchmark alone, larger bundles: "fan 2000" (as "fan 400"), "apex 2000", thin
//   triangles fanning out from one point 100 mm to a quarter circle, each from its own step of
//   the quarter to the next but with that far corner shuffled over the whole quarter, "apex 5000",
//   each to the third step on, shuffled within runs of 8, and "bands 5000" (as "bands 2000");
// each written as an SVG file and read by the program's own reader.
// Unite, Exclude and Boundary take the drawing alone; Subtract and Intersect the drawing and a
// copy of it moved by a seventh of its size (the copy is cut by the drawing, or both
// intersected; "subtract-n": the copy cut by the drawing's polygons, each an object of its own,
// as a selection of many objects gives them); Simplify the drawing's outlines as its worker
// flattens them. The peer for each is GEOS's union of all the polygons the operation takes
// (each ring a polygon, one that crosses itself made valid first): the ratio is over making
// valid and the union together ("GEOS mv+un"), the union's own time is shown beside it.
//
// Each of our operations, and GEOS's union, runs in a child process, at most VT_BENCH_CAP
// seconds (default 60): "> 60 s" when it did not finish; with at most VT_BENCH_MEMORY_MB more
// address space than the child started with (default 4096): "failed" when it ran out. Times
// are the processor time the child spent on the work (both run in one thread; on a machine
// busy with other work the time on the clock swings by half and more), medians of 3 runs when
// one takes under 2 s; "peak" is how far the child's peak resident memory grew over what it
// held at its start. The benchmark starts over with its heap on large pages, as the program
// does where the system gives them on request (GLIBC_TUNABLES=glibc.malloc.hugetlb=0 measures
// without them): on a virtual machine each first write to a page of 4 KB costs tens of
// microseconds, and a boolean on a large drawing writes tens of megabytes.
//
// "window": Add SVG of a drawing into the shown window, then Exclude, Unite and Boundary from
// the vector tool panel's buttons, each from the click until its result has landed in the
// document and a correct frame of the canvas shows it (see userwait.h), with the window's
// longest stall meanwhile; then Undo; then the same operation three times more, its wait box's
// Cancel clicked when a quarter, a half and three quarters of the time it took have passed: the
// time from each click until its work has ended (its worker reported to the window), and what
// it added (nothing, no undo step); once more, Cancel clicked in the first turn in which its
// result is landing, the time until the landing ended; and once more left to land, the longest
// time its wait box's Cancel stood greyed out while its result landed (looked at in every turn
// of the event loop). With VT_BENCH_SHOTS=<folder> (and a real display, e.g.
// QT_QPA_PLATFORM=xcb under xvfb-run) it saves a picture of the screen at each step.
//
// "areas" (not run by default: minutes on the generated drawings): each operation's area next to
// GEOS's same operation on the same regions, and the area of what lies in only one of the two,
// face by face of both together and by GEOS's overlay (either may miss on such drawings: the
// faces lose one where GEOS cannot build it, the overlay falls back to a coarse grid), with the
// perimeter times 1 um, what snapping to the micrometre grid may move. VT_AREAS_GRID=0.001 nodes
// GEOS's lines on the micrometre grid too; VT_AREAS_OPS=unite,... picks operations;
// VT_AREAS_DETAIL lists the largest faces apart; VT_AREAS_BOX=x0,y0,x1,y1 works Boundary on the
// rings whose bounds meet the box (VT_AREAS_MINIMIZE: as few of them as still differ) and
// writes them and the result to /tmp/areas_box.txt.
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "controller/centralwindowcontroller.h"
#include "controller/importdispatch_svgimage.h"
#include "geometrybench.h"
#include "io/svgparser.h"
#include "geometry/pathflattening.h"
#include "model/itemtypes.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "platform/largepages.h"
#include "model/sceneimport.h"
#include "promptrecorder.h"
#include "geometry/polygonclipper.h"
#include "tools/toppanelcontroller.h"
#include "tools/vectormenu.h"
#include "tools/vectorpanelcontroller.h"
#include "userwait.h"
#include "widgets/mv_qaction.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <geos_c.h>

#include <poll.h>
#include <time.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

using Objects = QList<QList<QPolygonF>>;

using namespace geometrybench;

QList<Drawing> drawings(const QTemporaryDir &dir)
{
    QList<Drawing> list;
    Drawing d;
    const QString testData = qEnvironmentVariableIsSet("VANTREL_TESTDATA_DIR")
                                 ? qEnvironmentVariable("VANTREL_TESTDATA_DIR")
                                 : QDir::homePath() + QStringLiteral("/.cache/vantrel-testdata");
    const QString wilber = testData
                           + QStringLiteral("/librsvg2-tests/usr/libexec/installed-tests/RSVG/fixtures/dimensions/"
                                            "bug760112-wilber.svg");
    if (QFile::exists(wilber) && readDrawing(QStringLiteral("Wilber (real)"), wilber, d))
        list << d;
    else
        std::printf("(the SVG test corpus is not unpacked: Wilber left out)\n");
    list += generatedDrawings(dir);
    // Larger bundles, for this benchmark alone.
    const struct
    {
        const char *name;
        QList<QList<QPolygonF>> paths;
    } bundles[] = {{"fan2000", fan(2000)}, {"apex2000", pointFan(2000, 1, 0)}, {"apex5000", pointFan(5000, 3, 8)}, {"bands5000", bands(5000)}};
    for (const auto &bundle : bundles) {
        const QString name = QString::fromLatin1(bundle.name);
        if (readDrawing(name, writeDrawing(dir, name, svgOf(bundle.paths, 200, 5)), d))
            list << d;
    }
    return list;
}

// --- GEOS ----------------------------------------------------------------------------

struct Geos : GeosContext
{
    // Milliseconds of making the polygons valid and their union, the median of 3; its
    // polygons' rings; the union's own milliseconds.
    double unionMs(const QList<QPolygonF> &rings, int &resultRings, double &unionOnly)
    {
        QList<double> times, unions;
        for (int run = 0; run < 3; ++run) {
            CpuClock clock;
            clock.start();
            GEOSGeometry *all = collection(rings);
            const qint64 made = clock.nsecsElapsed();
            GEOSGeometry *united = GEOSUnaryUnion_r(h, all);
            times << clock.nsecsElapsed() / 1e6;
            unions << (clock.nsecsElapsed() - made) / 1e6;
            GEOSGeom_destroy_r(h, all);
            resultRings = 0;
            for (int g = 0; united && g < GEOSGetNumGeometries_r(h, united); ++g) {
                const GEOSGeometry *part = GEOSGetGeometryN_r(h, united, g);
                if (GEOSGeomTypeId_r(h, part) == GEOS_POLYGON)
                    resultRings += 1 + GEOSGetNumInteriorRings_r(h, part);
            }
            if (united)
                GEOSGeom_destroy_r(h, united);
            if (times.first() >= 2000)
                break;
        }
        std::sort(times.begin(), times.end());
        std::sort(unions.begin(), unions.end());
        unionOnly = unions[unions.size() / 2];
        return times[times.size() / 2];
    }
};


// GEOS's own Subtract or Intersect of the same two regions (with VT_BENCH_SAME), see below.
struct SameOperation
{
    double regionsMs = -1; // building both regions; -1 when that did not finish
    Timed floating, fixed;
};
SameOperation sameOperation(const Drawing &d, const QList<QPolygonF> &copy, bool difference, const QTemporaryDir &dir);

// Each polygon an object of its own, as a selection of many objects gives them.
QList<QList<QPolygonF>> separately(const QList<QPolygonF> &polygons)
{
    QList<QList<QPolygonF>> objects;
    for (const QPolygonF &polygon : polygons)
        objects.append({polygon});
    return objects;
}

void geometry(const QList<Drawing> &list, int cap, const QTemporaryDir &dir)
{
    Geos geos;
    std::printf("%-14s %-10s %12s %8s %11s %12s %12s %8s %11s %8s\n", "drawing", "operation", "ours", "rings", "peak", "GEOS mv+un",
                "GEOS union", "rings", "peak", "ratio");
    double worst = 0;
    for (const Drawing &d : list) {
        std::printf("%s: %d paths, %d polygons, %d points\n", qPrintable(d.name), d.paths, int(d.polygons.size()),
                    d.points);
        const QRectF bounds = boundsOf(d.polygons);
        const QList<QPolygonF> copy = moved(d.polygons, QPointF(bounds.width() / 7, bounds.height() / 7));
        const PolygonClipper clipper{};
        struct Op
        {
            const char *name;
            std::function<int()> run;
            QList<QPolygonF> peerInput;
        };
        const QList<Op> ops{
            {"unite", [&] { return int(clipper.unitePolygons({d.polygons}).size()); }, d.polygons},
            {"subtract", [&] { return int(clipper.subtractPolygons(copy, {d.polygons}).size()); }, d.polygons + copy},
            {"subtract-n", [&] { return int(clipper.subtractPolygons(copy, separately(d.polygons)).size()); }, d.polygons + copy},
            {"intersect", [&] { return int(clipper.intersectPolygons({d.polygons, copy}).size()); }, d.polygons + copy},
            {"exclude", [&] { return int(clipper.excludePolygons({d.polygons}).size()); }, d.polygons},
            {"boundary", [&] { return int(clipper.outerBoundary({d.polygons}).size()); }, d.polygons},
            {"simplify", [&] { return int(clipper.unionClosedPolygons(d.simplifyInput, false).size()); },
             d.simplifyInput},
        };
        for (const Op &op : ops) {
            if (qEnvironmentVariableIsSet("VT_BENCH_OPS") && !qEnvironmentVariable("VT_BENCH_OPS").split(',').contains(QLatin1String(op.name)))
                continue;
            const Timed ours = inChild(op.run, cap);
            double peerMs[2] = {0, 0};
            const Timed peerRun = inChild([&] {
                int rings = 0;
                peerMs[0] = geos.unionMs(op.peerInput, rings, peerMs[1]);
                return rings;
            }, cap, peerMs);
            const int peerRings = peerRun.rings;
            const double peer = peerRun.ms;
            QByteArray oursText = ours.capped   ? QByteArray("> ") + QByteArray::number(cap) + " s"
                                  : ours.failed ? QByteArray("failed")
                                                : QByteArray::number(ours.ms, 'f', 1) + " ms";
            QByteArray ratio = ours.capped ? QByteArray("> ") + QByteArray::number(cap * 1000.0 / peer, 'f', 0) + "x"
                                           : QByteArray::number(ours.ms / peer, 'f', 2) + "x";
            if (peerRun.capped || peerRun.failed)
                ratio = peerRun.capped ? "GEOS > cap" : "GEOS failed";
            if (!ours.failed && !peerRun.capped && !peerRun.failed)
                worst = std::max(worst, ours.capped ? cap * 1000.0 / peer : ours.ms / peer);
            std::printf("%-14s %-10s %12s %8d %8.0f MB %9.1f ms %9.1f ms %8d %8.0f MB %8s\n", "", op.name, oursText.constData(), ours.rings,
                        ours.peakMb, peer, peerRun.unionMs, peerRings, peerRun.peakMb, ratio.constData());
            const bool difference = qstrcmp(op.name, "subtract") == 0;
            if (qEnvironmentVariableIsSet("VT_BENCH_SAME") && (difference || qstrcmp(op.name, "intersect") == 0)) {
                const SameOperation same = sameOperation(d, copy, difference, dir);
                const auto text = [&](const Timed &t) {
                    if (same.regionsMs < 0)
                        return QByteArray("-");
                    if (t.capped || t.failed)
                        return QByteArray(t.capped ? "> cap" : "failed");
                    return QByteArray::number(t.ms, 'f', 1) + " ms, " + QByteArray::number(t.rings) + " rings, "
                           + QByteArray::number(t.peakMb, 'f', 0) + " MB, ours "
                           + (ours.capped || ours.failed ? QByteArray("-") : QByteArray::number(ours.ms / t.ms, 'f', 2) + "x");
                };
                std::printf("%-14s %-10s GEOS same operation on the regions (built in %s): %s; fixed 1 um: %s\n", "", "",
                            same.regionsMs < 0 ? "more than the cap" : qPrintable(QString::number(same.regionsMs / 1000, 'f', 1) + " s"),
                            text(same.floating).constData(), text(same.fixed).constData());
            }
        }
    }
    std::printf("worst ratio: %.2fx\n", worst);
}


// --- Areas: our results next to GEOS's same operation -------------------------------------
//
// Each object stands for what its rings cover an odd number of times. GEOS works that region
// out by noding all the rings' lines together (GEOSUnaryUnion), making the faces
// (GEOSPolygonize) and keeping each face that a point inside it finds in an odd number of
// rings. Our result is read the same way. Unite and Exclude of the one drawing are its region;
// Subtract the copy's region minus the drawing's, Intersect both regions' intersection;
// Boundary the faces of the region's border, every one filled; Simplify the region of the
// flattened outlines.

struct Region
{
    GEOSContextHandle_t h;
    GEOSGeometry *g = nullptr;
    Region(GEOSContextHandle_t handle, GEOSGeometry *geometry) : h(handle), g(geometry) {}
    Region(const Region &) = delete;
    Region(Region &&other) noexcept : h(other.h), g(other.g) { other.g = nullptr; }
    ~Region()
    {
        if (g)
            GEOSGeom_destroy_r(h, g);
    }
    double area() const
    {
        double a = 0;
        return g && GEOSArea_r(h, g, &a) ? a : 0;
    }
    double length() const
    {
        double l = 0;
        return g && GEOSLength_r(h, g, &l) ? l : 0;
    }
};

// The points truncated toward zero to whole micrometres, as the tools convert them, closed.
QPolygonF onGrid(const QPolygonF &ring)
{
    QPolygonF closed;
    for (const QPointF &p : ring)
        closed << QPointF(std::trunc(p.x() * 1000) / 1000, std::trunc(p.y() * 1000) / 1000);
    if (!closed.isEmpty() && closed.first() != closed.last())
        closed << closed.first();
    return closed;
}

bool oddlyInside(const QPointF &p, const QPolygonF &ring)
{
    bool inside = false;
    for (int i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const QPointF a = ring[j], b = ring[i];
        if ((a.y() <= p.y()) != (b.y() <= p.y())
            && p.x() < a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
            inside = !inside;
    }
    return inside;
}

struct Face
{
    double area;
    QRectF bounds;
    bool odd[2];
};

// The faces of all rings' lines together, each with whether it lies in an odd number of the
// first group's rings and of the second's; with keep, the faces odd in the first group made
// one region.
Region faces(GEOSContextHandle_t h, const QList<QPolygonF> &input, const QList<QPolygonF> &second,
             std::vector<Face> *list, bool keep)
{
    QList<QPolygonF> rings;
    std::vector<int> groups;
    std::vector<GEOSGeometry *> lines;
    for (const QPolygonF &r : input + second) {
        groups.push_back(groups.size() < size_t(input.size()) ? 0 : 1);
        const QPolygonF ring = onGrid(r);
        if (ring.size() < 4) {
            groups.pop_back();
            continue;
        }
        GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(ring.size()), 2);
        for (int i = 0; i < ring.size(); ++i)
            GEOSCoordSeq_setXY_r(h, seq, unsigned(i), ring[i].x(), ring[i].y());
        lines.push_back(GEOSGeom_createLineString_r(h, seq));
        rings << ring;
    }
    GEOSGeometry *all = GEOSGeom_createCollection_r(h, GEOS_MULTILINESTRING, lines.data(), unsigned(lines.size()));
    const double grid = qEnvironmentVariable("VT_AREAS_GRID").toDouble();
    GEOSGeometry *noded = grid > 0 ? GEOSUnaryUnionPrec_r(h, all, grid) : GEOSUnaryUnion_r(h, all);
    GEOSGeom_destroy_r(h, all);
    const GEOSGeometry *nodedList[] = {noded};
    GEOSGeometry *faces = GEOSPolygonize_r(h, nodedList, 1);
    GEOSGeom_destroy_r(h, noded);
    // The rings by their bounds, to find those around a point.
    GEOSSTRtree *tree = GEOSSTRtree_create_r(h, 10);
    std::vector<GEOSGeometry *> boxes;
    std::vector<int> indexes(size_t(rings.size()));
    for (int i = 0; i < rings.size(); ++i) {
        const QRectF b = rings[i].boundingRect();
        boxes.push_back(GEOSGeom_createRectangle_r(h, b.left(), b.top(), b.right(), b.bottom()));
        indexes[size_t(i)] = i;
        GEOSSTRtree_insert_r(h, tree, boxes.back(), &indexes[size_t(i)]);
    }
    std::vector<GEOSGeometry *> odd;
    for (int f = 0; faces && f < GEOSGetNumGeometries_r(h, faces); ++f) {
        const GEOSGeometry *face = GEOSGetGeometryN_r(h, faces, f);
        GEOSGeometry *point = GEOSPointOnSurface_r(h, face);
        double x = 0, y = 0;
        GEOSGeomGetX_r(h, point, &x);
        GEOSGeomGetY_r(h, point, &y);
        struct Query
        {
            QPointF p;
            const QList<QPolygonF> *rings;
            const std::vector<int> *groups;
            int count[2] = {0, 0};
        } query{QPointF(x, y), &rings, &groups};
        GEOSSTRtree_query_r(h, tree, point,
                            [](void *item, void *data) {
                                Query *q = static_cast<Query *>(data);
                                const int i = *static_cast<int *>(item);
                                if (oddlyInside(q->p, (*q->rings)[i]))
                                    ++q->count[(*q->groups)[size_t(i)]];
                            },
                            &query);
        GEOSGeom_destroy_r(h, point);
        if (list) {
            double a = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            GEOSArea_r(h, face, &a);
            GEOSGeom_getXMin_r(h, face, &x0);
            GEOSGeom_getYMin_r(h, face, &y0);
            GEOSGeom_getXMax_r(h, face, &x1);
            GEOSGeom_getYMax_r(h, face, &y1);
            list->push_back({a, QRectF(QPointF(x0, y0), QPointF(x1, y1)), {query.count[0] % 2 == 1, query.count[1] % 2 == 1}});
        }
        if (keep && query.count[0] % 2)
            odd.push_back(GEOSGeom_clone_r(h, face));
    }
    GEOSSTRtree_destroy_r(h, tree);
    for (GEOSGeometry *box : boxes)
        GEOSGeom_destroy_r(h, box);
    if (faces)
        GEOSGeom_destroy_r(h, faces);
    if (!keep)
        return Region(h, nullptr);
    GEOSGeometry *collection = GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, odd.data(), unsigned(odd.size()));
    GEOSGeometry *region = GEOSCoverageUnion_r(h, collection);
    if (!region)
        region = GEOSUnaryUnion_r(h, collection);
    GEOSGeom_destroy_r(h, collection);
    return Region(h, region);
}

Region evenOdd(GEOSContextHandle_t h, const QList<QPolygonF> &input)
{
    return faces(h, input, {}, nullptr, true);
}

// The rings of a region's polygons.
QList<QPolygonF> ringsOf(GEOSContextHandle_t h, const GEOSGeometry *region)
{
    QList<QPolygonF> rings;
    const auto add = [&](const GEOSGeometry *ring) {
        const GEOSCoordSequence *seq = GEOSGeom_getCoordSeq_r(h, ring);
        unsigned n = 0;
        GEOSCoordSeq_getSize_r(h, seq, &n);
        QPolygonF polygon;
        for (unsigned i = 0; i < n; ++i) {
            double x = 0, y = 0;
            GEOSCoordSeq_getXY_r(h, seq, i, &x, &y);
            polygon << QPointF(x, y);
        }
        rings << polygon;
    };
    for (int g = 0; region && g < GEOSGetNumGeometries_r(h, region); ++g) {
        const GEOSGeometry *part = GEOSGetGeometryN_r(h, region, g);
        if (GEOSGeomTypeId_r(h, part) != GEOS_POLYGON)
            continue;
        add(GEOSGetExteriorRing_r(h, part));
        for (int i = 0; i < GEOSGetNumInteriorRings_r(h, part); ++i)
            add(GEOSGetInteriorRingN_r(h, part, i));
    }
    return rings;
}

// With VT_BENCH_SAME, Subtract and Intersect also next to GEOS's same operation on the same
// regions: each drawing's region built as the areas part builds it, in a child process of at most
// VT_BENCH_SAME_CAP seconds (default 600), kept in files; then GEOSDifference or
// GEOSIntersection of the two, and the same with OverlayNG's fixed precision on the micrometre
// grid (GEOSDifferencePrec, GEOSIntersectionPrec), each in a child of its own with the same cap,
// timed without reading the regions. Minutes on the bundles: GEOS's union of the drawing merges
// a bundle into one ring, where its regions have a piece between every two crossings.
SameOperation sameOperation(const Drawing &d, const QList<QPolygonF> &copy, bool difference, const QTemporaryDir &dir)
{
    const int cap = qEnvironmentVariableIsSet("VT_BENCH_SAME_CAP") ? qEnvironmentVariableIntValue("VT_BENCH_SAME_CAP") : 600;
    const QString base = dir.filePath(QString(d.name).replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QString()));
    static QMap<QString, double> built;
    SameOperation same;
    if (!built.contains(base)) {
        double ms[2] = {0, 0};
        const Timed regions = inChild(
            [&] {
                Geos geos;
                CpuClock clock;
                clock.start();
                const Region drawing = evenOdd(geos.h, d.polygons), copied = evenOdd(geos.h, copy);
                ms[0] = clock.nsecsElapsed() / 1e6;
                GEOSWKBWriter *writer = GEOSWKBWriter_create_r(geos.h);
                for (const auto &[region, suffix] : {std::make_pair(&drawing, ".drawing"), std::make_pair(&copied, ".copy")}) {
                    size_t size = 0;
                    unsigned char *wkb = GEOSWKBWriter_write_r(geos.h, writer, region->g, &size);
                    QSaveFile file(base + QLatin1String(suffix));
                    if (!wkb || !file.open(QIODevice::WriteOnly) || file.write(reinterpret_cast<const char *>(wkb), qint64(size)) != qint64(size)
                        || !file.commit())
                        qFatal("cannot write %s", qPrintable(file.fileName()));
                    GEOSFree_r(geos.h, wkb);
                }
                GEOSWKBWriter_destroy_r(geos.h, writer);
                return 0;
            },
            cap, ms);
        built[base] = regions.capped || regions.failed ? -1 : regions.ms;
    }
    same.regionsMs = built[base];
    if (same.regionsMs < 0)
        return same;
    for (const bool fixed : {false, true}) {
        double ms[2] = {0, 0};
        (fixed ? same.fixed : same.floating) = inChild(
            [&] {
                Geos geos;
                const auto read = [&](const char *suffix) {
                    QFile file(base + QLatin1String(suffix));
                    const QByteArray wkb = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                    GEOSWKBReader *reader = GEOSWKBReader_create_r(geos.h);
                    GEOSGeometry *g = GEOSWKBReader_read_r(geos.h, reader, reinterpret_cast<const unsigned char *>(wkb.constData()), size_t(wkb.size()));
                    GEOSWKBReader_destroy_r(geos.h, reader);
                    return Region(geos.h, g);
                };
                const Region drawing = read(".drawing"), copied = read(".copy");
                QList<double> times;
                int rings = 0;
                for (int run = 0; run < 3; ++run) {
                    CpuClock clock;
                    clock.start();
                    const Region result(geos.h, difference ? (fixed ? GEOSDifferencePrec_r(geos.h, copied.g, drawing.g, 0.001)
                                                                     : GEOSDifference_r(geos.h, copied.g, drawing.g))
                                                           : (fixed ? GEOSIntersectionPrec_r(geos.h, drawing.g, copied.g, 0.001)
                                                                    : GEOSIntersection_r(geos.h, drawing.g, copied.g)));
                    times << clock.nsecsElapsed() / 1e6;
                    rings = int(ringsOf(geos.h, result.g).size());
                    if (times.first() >= 2000)
                        break;
                }
                std::sort(times.begin(), times.end());
                ms[0] = times[times.size() / 2];
                return rings;
            },
            cap, ms);
    }
    return same;
}

// Every bounded face of the region's border, filled.
Region filled(GEOSContextHandle_t h, const Region &region)
{
    GEOSGeometry *border = GEOSBoundary_r(h, region.g);
    GEOSGeometry *noded = GEOSUnaryUnion_r(h, border);
    GEOSGeom_destroy_r(h, border);
    const GEOSGeometry *nodedList[] = {noded};
    GEOSGeometry *faces = GEOSPolygonize_r(h, nodedList, 1);
    GEOSGeom_destroy_r(h, noded);
    GEOSGeometry *united = GEOSUnaryUnion_r(h, faces);
    GEOSGeom_destroy_r(h, faces);
    return Region(h, united);
}

void areas(const QList<Drawing> &list)
{
    Geos geos;
    const GEOSContextHandle_t h = geos.h;
    std::printf("%-14s %-9s %7s %7s %14s %14s %14s %11s %11s %10s %12s\n", "drawing", "operation", "rings", "GEOS",
                "ours shoelace", "ours mm2", "GEOS mm2", "|dA| mm2", "sym.diff", "relative", "perim x 1um");
    for (const Drawing &d : list) {
        const QRectF bounds = boundsOf(d.polygons);
        const QList<QPolygonF> copy = moved(d.polygons, QPointF(bounds.width() / 7, bounds.height() / 7));
        const PolygonClipper clipper{};
        if (qEnvironmentVariableIsSet("VT_AREAS_BOX")) {
            const QStringList c = qEnvironmentVariable("VT_AREAS_BOX").split(',');
            const QRectF box(QPointF(c[0].toDouble(), c[1].toDouble()), QPointF(c[2].toDouble(), c[3].toDouble()));
            QList<QPolygonF> subset;
            for (const QPolygonF &r : d.polygons) {
                if (r.boundingRect().intersects(box))
                    subset << r;
            }
            const auto differs = [&](const QList<QPolygonF> &rings) {
                const QList<QPolygonF> ours = PolygonClipper().outerBoundary({rings});
                return std::abs(evenOdd(h, ours).area() - filled(h, evenOdd(h, rings)).area()) > 0.01;
            };
            for (int i = subset.size() - 1; i >= 0 && qEnvironmentVariableIsSet("VT_AREAS_MINIMIZE"); --i) {
                QList<QPolygonF> fewer = subset;
                fewer.removeAt(i);
                if (differs(fewer))
                    subset = fewer;
            }
            const QList<QPolygonF> result = PolygonClipper().outerBoundary({subset});
            const Region peer = filled(h, evenOdd(h, subset));
            int peerRings = 0;
            for (int g = 0; peer.g && g < GEOSGetNumGeometries_r(h, peer.g); ++g)
                peerRings += 1 + GEOSGetNumInteriorRings_r(h, GEOSGetGeometryN_r(h, peer.g, g));
            std::printf("box: %d input rings; boundary: %d rings, GEOS %d, areas %.6f / %.6f\n", int(subset.size()),
                        int(result.size()), peerRings, evenOdd(h, result).area(), peer.area());
            {
                std::vector<Face> list;
                faces(h, result, ringsOf(h, peer.g), &list, false);
                std::sort(list.begin(), list.end(), [](const Face &a, const Face &b) { return a.area > b.area; });
                int shown = 0;
                for (const Face &f : list) {
                    if (f.odd[0] != f.odd[1] && ++shown <= 6)
                        std::printf("    only in %s: %.6f mm2 in [%.4f, %.4f]-[%.4f, %.4f]\n", f.odd[0] ? "ours" : "GEOS's",
                                    f.area, f.bounds.left(), f.bounds.top(), f.bounds.right(), f.bounds.bottom());
                }
            }
            QFile out(QStringLiteral("/tmp/areas_box.txt"));
            out.open(QIODevice::WriteOnly);
            for (const QPolygonF &r : subset) {
                for (const QPointF &p : r)
                    out.write(QByteArray::number(p.x(), 'f', 4) + " " + QByteArray::number(p.y(), 'f', 4) + ";");
                out.write("\n");
            }
            out.write("RESULT\n");
            for (const QPolygonF &r : result) {
                for (const QPointF &p : r)
                    out.write(QByteArray::number(p.x(), 'f', 4) + " " + QByteArray::number(p.y(), 'f', 4) + ";");
                out.write("\n");
            }
            continue;
        }
        const Region drawing = evenOdd(h, d.polygons);
        const Region copied = evenOdd(h, copy);
        struct Op
        {
            const char *name;
            std::function<QList<QPolygonF>()> ours;
            std::function<Region()> peer;
        };
        const QList<Op> ops{
            {"unite", [&] { return clipper.unitePolygons({d.polygons}); }, [&] { return evenOdd(h, d.polygons); }},
            {"subtract", [&] { return clipper.subtractPolygons(copy, {d.polygons}); },
             [&] { return Region(h, GEOSDifference_r(h, copied.g, drawing.g)); }},
            {"intersect", [&] { return clipper.intersectPolygons({d.polygons, copy}); },
             [&] { return Region(h, GEOSIntersection_r(h, drawing.g, copied.g)); }},
            {"exclude", [&] { return clipper.excludePolygons({d.polygons}); }, [&] { return evenOdd(h, d.polygons); }},
            {"boundary", [&] { return clipper.outerBoundary({d.polygons}); }, [&] { return filled(h, drawing); }},
            {"simplify", [&] { return clipper.unionClosedPolygons(d.simplifyInput, false); },
             [&] { return evenOdd(h, d.simplifyInput); }},
        };
        for (const Op &op : ops) {
            if (qEnvironmentVariableIsSet("VT_AREAS_OPS") && !qEnvironmentVariable("VT_AREAS_OPS").split(',').contains(QLatin1String(op.name)))
                continue;
            QElapsedTimer clock;
            clock.start();
            const QList<QPolygonF> result = op.ours();
            const Region peer = op.peer();
            // What lies in one of the two and not in the other: an overlay snap-rounded on a
            // nanometre grid, which cannot fail as a floating-point one may.
            const Region oursRegion = evenOdd(h, result);
            const Region apartRegion(h, GEOSSymDifference_r(h, oursRegion.g, peer.g));
            const double apartOverlay = apartRegion.g ? apartRegion.area() : -1;
            // The same face by face of both together, and how much of GEOS's region the faces miss.
            std::vector<Face> all;
            faces(h, result, ringsOf(h, peer.g), &all, false);
            double apart = 0, seen = 0;
            for (const Face &f : all) {
                apart += f.odd[0] != f.odd[1] ? f.area : 0;
                seen += f.odd[1] ? f.area : 0;
            }
            std::fprintf(stderr, "%s %s: sym.diff by overlay %.6f, by faces %.6f, faces miss %.6f of GEOS's area\n",
                         qPrintable(d.name), op.name, apartOverlay, apart, peer.area() - seen);
            double shoelace = 0;
            for (const QPolygonF &r : result) {
                double twice = 0;
                for (int i = 0, j = r.size() - 1; i < r.size(); j = i++)
                    twice += (r[j].x() + r[i].x()) * (r[j].y() - r[i].y());
                shoelace += twice / 2;
            }
            const double oursArea = oursRegion.area();
            std::vector<Face> list;
            if (qEnvironmentVariableIsSet("VT_AREAS_DETAIL"))
                faces(h, result, ringsOf(h, peer.g), &list, false);
            int peerRings = 0;
            for (int g = 0; peer.g && g < GEOSGetNumGeometries_r(h, peer.g); ++g) {
                const GEOSGeometry *part = GEOSGetGeometryN_r(h, peer.g, g);
                if (GEOSGeomTypeId_r(h, part) == GEOS_POLYGON)
                    peerRings += 1 + GEOSGetNumInteriorRings_r(h, part);
            }
            const double area = peer.area();
            std::printf("%-14s %-9s %7d %7d %14.6f %14.6f %14.6f %11.6f %11.6f %10.2e %12.6f\n",
                        qPrintable(d.name.section(' ', 0, 0)), op.name, int(result.size()), peerRings, std::abs(shoelace), oursArea,
                        area, std::abs(oursArea - area), apart, area > 0 ? apart / area : 0.0,
                        peer.length() / 1000);
            if (qEnvironmentVariableIsSet("VT_AREAS_DETAIL")) {
                std::sort(list.begin(), list.end(), [](const Face &a, const Face &b) { return a.area > b.area; });
                int shown = 0;
                for (const Face &f : list) {
                    if (f.odd[0] == f.odd[1] || ++shown > 8)
                        continue;
                    std::printf("    only in %s: %.6f mm2 in [%.3f, %.3f]-[%.3f, %.3f]\n", f.odd[0] ? "ours" : "GEOS's",
                                f.area, f.bounds.left(), f.bounds.top(), f.bounds.right(), f.bounds.bottom());
                    if (shown <= 2 && f.area > 0.01) {
                        for (const QPolygonF &r : result) {
                            if (!r.boundingRect().intersects(f.bounds))
                                continue;
                            double twice = 0;
                            for (int i = 0, j = r.size() - 1; i < r.size(); j = i++)
                                twice += (r[j].x() + r[i].x()) * (r[j].y() - r[i].y());
                            const QRectF b = r.boundingRect();
                            std::printf("      our ring of %d points, signed area %.6f, in [%.3f, %.3f]-[%.3f, %.3f]\n",
                                        int(r.size()), twice / 2, b.left(), b.top(), b.right(), b.bottom());
                        }
                    }
                }
            }
            std::fprintf(stderr, "%s %s: %.1f s\n", qPrintable(d.name), op.name, clock.nsecsElapsed() / 1e9);
        }
    }
}

// --- The window ----------------------------------------------------------------------

int topLevelGroupsNamed(MV_QGraphicsScene *scene, const QString &name)
{
    int count = 0;
    for (QGraphicsItem *item : scene->items()) {
        if (item->type() == ItemType::Group && !item->parentItem()
            && static_cast<MV_GroupItem *>(item)->name == name)
            ++count;
    }
    return count;
}

// With VT_BENCH_SHOTS=<folder>, a picture of the screen (the window, its wait box) at each step.
void shoot(const QString &what)
{
    const QString folder = qEnvironmentVariable("VT_BENCH_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QString name = what;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Looks at every turn of the event loop while it lives: how long a result landed in `scene`, and
// the longest time the wait box stood with its Cancel greyed out meanwhile.
class LandingWatch
{
public:
    LandingWatch(VectorPanelController *vectors, MV_QGraphicsScene *scene)
    {
        clock.start();
        tick.setInterval(0);
        QObject::connect(&tick, &QTimer::timeout, [this, vectors, scene] {
            const qint64 now = clock.nsecsElapsed();
            const bool landing = SceneImport::stillComingInto(scene);
            if (landing && landedFrom < 0)
                landedFrom = now;
            if (landing)
                landedTo = now;
            QMessageBox *box = vectors->processingBox;
            QAbstractButton *cancel = box && box->isVisible() ? box->button(QMessageBox::Cancel) : nullptr;
            if (cancel && !cancel->isEnabled()) {
                if (greySince < 0)
                    greySince = now;
                longestGrey = std::max(longestGrey, now - greySince);
            } else {
                // Until the turn that saw it offered again.
                if (greySince >= 0)
                    longestGrey = std::max(longestGrey, now - greySince);
                greySince = -1;
            }
        });
        tick.start();
    }
    // "Cancel greyed out for at most 12.3 ms of its landing's 200.0 ms"
    QString text() const
    {
        return QStringLiteral("Cancel greyed out for at most %1 ms of its landing's %2 ms")
            .arg(longestGrey / 1e6, 0, 'f', 1)
            .arg(landedFrom < 0 ? 0.0 : (landedTo - landedFrom) / 1e6, 0, 'f', 1);
    }

private:
    QTimer tick;
    QElapsedTimer clock;
    qint64 landedFrom = -1, landedTo = -1, greySince = -1, longestGrey = 0;
};

// Waits for the operation to end; what it added, as ", 0 undo step(s), 0 "United Object"",
// which is taken back then.
QString afterCancel(VectorPanelController *vectors, MV_QGraphicsScene *scene, const QString &group, int steps)
{
    QElapsedTimer clock;
    clock.start();
    while (vectors->runningBooleans > 0 && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    userwait::settle();
    const int added = scene->undoStack->index() - steps;
    const QString text = QStringLiteral(", %1 undo step(s), %2 \"%3\"").arg(added).arg(topLevelGroupsNamed(scene, group)).arg(group);
    while (scene->undoStack->index() > steps)
        scene->undoStack->undo();
    userwait::settle();
    return text;
}

// The operation started from its button and left to land, looked at in every turn (which keeps
// the GUI thread busy: apart from the measured run), then undone.
QString watchedLanding(QToolButton *button, VectorPanelController *vectors, MV_QGraphicsScene *scene)
{
    const int steps = scene->undoStack->index();
    QString text;
    {
        const LandingWatch watch(vectors, scene);
        button->click();
        QElapsedTimer clock;
        clock.start();
        while (vectors->runningBooleans > 0 && clock.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        text = watch.text();
    }
    userwait::settle();
    while (scene->undoStack->index() > steps)
        scene->undoStack->undo();
    userwait::settle();
    return text;
}

// The operation started from its button, and its wait box's Cancel clicked in the first turn of
// the event loop in which its result is landing: the time from Cancel until the landing has
// ended, as "12.3 ms", or why there was none.
QString cancelledWhileLanding(QToolButton *button, VectorPanelController *vectors, MV_QGraphicsScene *scene,
                              const QString &group)
{
    const int steps = scene->undoStack->index();
    QElapsedTimer clock;
    clock.start();
    button->click();
    while (!SceneImport::stillComingInto(scene) && vectors->runningBooleans > 0 && clock.elapsed() < 600000)
        QCoreApplication::processEvents();
    QMessageBox *box = vectors->processingBox;
    QAbstractButton *cancel = box ? box->button(QMessageBox::Cancel) : nullptr;
    QString text;
    if (!SceneImport::stillComingInto(scene)) {
        text = QStringLiteral("no landing: the result came at once");
    } else if (cancel && cancel->isEnabled()) {
        shoot(group + QStringLiteral(" Cancel while landing"));
        const qint64 at = clock.nsecsElapsed();
        cancel->click();
        const double clickMs = (clock.nsecsElapsed() - at) / 1e6;
        while (vectors->runningBooleans > 0 && clock.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        text = QStringLiteral("the landing ended %1 ms after Cancel (the click itself %2 ms), the box %3")
                   .arg((clock.nsecsElapsed() - at) / 1e6, 0, 'f', 1)
                   .arg(clickMs, 0, 'f', 1)
                   .arg(vectors->processingBox ? QStringLiteral("still up") : QStringLiteral("gone"));
        shoot(group + QStringLiteral(" cancelled while landing"));
    } else {
        text = QStringLiteral("no Cancel while landing");
    }
    return text + afterCancel(vectors, scene, group, steps);
}

// The operation started from its button, and its wait box's Cancel clicked `afterMs` after the
// click: the time from Cancel until the work has ended, as "12.3 ms", or why there was none.
QString cancelled(QToolButton *button, VectorPanelController *vectors, MV_QGraphicsScene *scene, const QString &group,
                  double afterMs)
{
    const int steps = scene->undoStack->index();
    QElapsedTimer clock;
    clock.start();
    button->click();
    while (clock.nsecsElapsed() < afterMs * 1e6 && vectors->runningBooleans > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QMessageBox *box = vectors->processingBox;
    QAbstractButton *cancel = box ? box->button(QMessageBox::Cancel) : nullptr;
    QString text;
    if (cancel && cancel->isEnabled()) {
        shoot(group + QStringLiteral(" Cancel"));
        const qint64 at = clock.nsecsElapsed();
        cancel->click();
        while (vectors->runningBooleans > 0 && clock.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        text = QStringLiteral("the work ended %1 ms after Cancel (clicked at %2 ms), the box %3")
                   .arg((clock.nsecsElapsed() - at) / 1e6, 0, 'f', 1)
                   .arg(at / 1e6, 0, 'f', 0)
                   .arg(vectors->processingBox ? QStringLiteral("still up") : QStringLiteral("gone"));
    } else {
        text = QStringLiteral("no Cancel: the work was done before %1 ms").arg(afterMs, 0, 'f', 0);
    }
    return text + afterCancel(vectors, scene, group, steps);
}

void window(const QList<Drawing> &list)
{
    userwait::ShownWindow w;
    CentralWindowController *central = w.central();
    MainWindow *window = w.window();
    window->mainMenu->newPlotAction->trigger();
    userwait::settleCanvases(window);
    VectorMenu *menu = window->mainMenu->vectorMenu;
    VectorPanelController *vectors = window->controller->topPanelController->vectorPanelController;
    for (const Drawing &d : list) {
        // Add SVG: the drawing lands selected as one group.
        bool landed = false;
        const QMetaObject::Connection told = QObject::connect(central->svgImageImportDispatch,
                                                              &SvgImageImportDispatch::svgImportFinished,
                                                              [&landed] { landed = true; });
        w.prompts().fileAnswers << QStringList{d.file};
        const userwait::Wait add = userwait::measure([&] { window->mainMenu->addSVGAction->trigger(); },
                                                     [&] { return landed; }, [&] { return w.currentCanvas(); });
        QObject::disconnect(told);
        userwait::settle();
        std::printf("%s: Add SVG %s\n", qPrintable(d.name), qPrintable(add.text()));
        struct Action
        {
            const char *name;
            MV_QAction *action;
            QString group;
        };
        shoot(d.name + QStringLiteral(" added"));
        for (const Action &a : {Action{"Exclude", menu->vectorExcludeAction, QStringLiteral("Excluded Object")},
                                Action{"Unite", menu->vectorUniteAction, QStringLiteral("United Object")},
                                Action{"Boundary", menu->vectorBoundaryAction, QStringLiteral("Boundary Object")}}) {
            MV_QGraphicsScene *scene = central->currentScene;
            const int steps = scene->undoStack->index();
            // The vector tool panel's button for the action, as a user clicks it.
            QToolButton *button = nullptr;
            for (QToolButton *b : window->findChildren<QToolButton *>()) {
                if (b->defaultAction() == a.action)
                    button = b;
            }
            const userwait::Wait wait = userwait::measure(
                [&] {
                    if (button && button->isVisible())
                        button->click();
                    else
                        a.action->trigger();
                    shoot(d.name + QStringLiteral(" ") + a.name + QStringLiteral(" running"));
                },
                [&] { return scene->undoStack->index() == steps + 1 && topLevelGroupsNamed(scene, a.group) == 1; },
                [&] { return w.currentCanvas(); });
            std::printf("%s: %s %s, %d undo step(s)\n", qPrintable(d.name), a.name, qPrintable(wait.text()),
                        scene->undoStack->index() - steps);
            userwait::settle();
            shoot(d.name + QStringLiteral(" ") + a.name + QStringLiteral(" landed"));
            scene->undoStack->undo();
            userwait::settle();
            shoot(d.name + QStringLiteral(" ") + a.name + QStringLiteral(" undone"));
            std::printf("%s: after Undo, %d \"%s\"\n", qPrintable(d.name), topLevelGroupsNamed(scene, a.group),
                        qPrintable(a.group));
            for (const double part : {0.25, 0.5, 0.75}) {
                if (button && button->isVisible())
                    std::printf("%s: %s cancelled: %s\n", qPrintable(d.name), a.name,
                                qPrintable(cancelled(button, vectors, scene, a.group, wait.readyMs * part)));
            }
            if (button && button->isVisible()) {
                std::printf("%s: %s cancelled while its result lands: %s\n", qPrintable(d.name), a.name,
                            qPrintable(cancelledWhileLanding(button, vectors, scene, a.group)));
                std::printf("%s: %s again, watched: %s\n", qPrintable(d.name), a.name,
                            qPrintable(watchedLanding(button, vectors, scene)));
            }
        }
        central->currentScene->undoStack->setClean();
    }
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
    const QStringList args = app.arguments();
    const auto wanted = [&](const char *name) { return args.size() < 2 || args.contains(QLatin1String(name)); };
    const int cap = qEnvironmentVariableIsSet("VT_BENCH_CAP") ? qEnvironmentVariableIntValue("VT_BENCH_CAP") : 60;
    QTemporaryDir dir;
    QList<Drawing> list = drawings(dir);
    QList<Drawing> chosen;
    for (const Drawing &d : qAsConst(list)) {
        if (args.size() < 2 || !std::any_of(args.begin() + 1, args.end(), [](const QString &a) {
                return a == QLatin1String("Wilber") || a == QLatin1String("strokes") || a == QLatin1String("traced")
                       || a == QLatin1String("fan100") || a == QLatin1String("fan400") || a == QLatin1String("stacked200")
                       || a == QLatin1String("bands2000") || a == QLatin1String("fan2000") || a == QLatin1String("apex2000")
                       || a == QLatin1String("apex5000") || a == QLatin1String("bands5000");
            }) || args.contains(d.name.section(' ', 0, 0)))
            chosen << d;
    }
    if (wanted("geometry") || (!args.contains(QLatin1String("window")) && !args.contains(QLatin1String("areas"))))
        geometry(chosen, cap, dir);
    if (args.contains(QLatin1String("areas")))
        areas(chosen);
    if (wanted("window") && args.contains(QLatin1String("window")))
        window(chosen);
    return 0;
}
