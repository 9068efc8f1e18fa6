#pragma once
// What the geometry benchmarks share: the drawings (generated families, written as SVG files and
// read by the program's own reader, as Add SVG makes one object of them), GEOS's polygons of
// them, the processor clock, and a child process that runs one piece of work with a cap on its
// time and memory and reports its time and peak memory.
#include "geometry/pathflattening.h"
#include "io/svgparser.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QTemporaryDir>

#include <geos_c.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace geometrybench {

// --- Drawings ------------------------------------------------------------------------

inline QByteArray svgOf(const QList<QList<QPolygonF>> &paths, double size, int decimals = 3)
{
    QByteArray svg;
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + QByteArray::number(size) + "mm\" height=\""
           + QByteArray::number(size) + "mm\" viewBox=\"0 0 " + QByteArray::number(size) + " "
           + QByteArray::number(size) + "\">\n";
    for (const QList<QPolygonF> &path : paths) {
        svg += "<path d=\"";
        for (const QPolygonF &ring : path) {
            for (int i = 0; i < ring.size(); ++i)
                svg += (i ? " L " : "M ") + QByteArray::number(ring[i].x(), 'f', decimals) + " "
                       + QByteArray::number(ring[i].y(), 'f', decimals);
            svg += " Z ";
        }
        svg += "\"/>\n";
    }
    svg += "</svg>\n";
    return svg;
}

// Bands along wandering curves, outlined as a stroke is: one side out, the other back. Where a
// curve bends more sharply than its half width, the outline crosses itself.
inline QList<QList<QPolygonF>> strokes(int count, double size)
{
    QRandomGenerator random(70);
    QList<QList<QPolygonF>> paths;
    for (int s = 0; s < count; ++s) {
        QPointF p(random.bounded(size), random.bounded(size));
        double heading = random.bounded(2 * M_PI);
        const int n = 12 + int(random.bounded(30));
        const double width = 0.4 + random.bounded(2.2);
        QVector<QPointF> centre;
        for (int i = 0; i < n; ++i) {
            centre << p;
            heading += random.bounded(1.2) - 0.6;
            const double step = 1 + random.bounded(2.0);
            p += QPointF(step * std::cos(heading), step * std::sin(heading));
        }
        QPolygonF left, right;
        for (int i = 0; i < n; ++i) {
            const QPointF d = centre[std::min(i + 1, n - 1)] - centre[std::max(i - 1, 0)];
            const double length = std::hypot(d.x(), d.y());
            const QPointF normal(-d.y() / length * width / 2, d.x() / length * width / 2);
            left << centre[i] + normal;
            right.prepend(centre[i] - normal);
        }
        paths.append({left + right});
    }
    return paths;
}

// A traced colour map: the regions of a jittered grid, neighbours sharing their edges point
// for point (each edge bends the same way for both), a quarter of them with a hole; over them
// blobs, each a region of a colour of its own lying on the map.
inline QList<QList<QPolygonF>> traced(int side, int blobs)
{
    QRandomGenerator random(71);
    const double cell = 200.0 / side;
    QVector<QPointF> corners;
    for (int j = 0; j <= side; ++j) {
        for (int i = 0; i <= side; ++i)
            corners << QPointF(i * cell + (i % side ? random.bounded(cell / 2) - cell / 4 : 0),
                               j * cell + (j % side ? random.bounded(cell / 2) - cell / 4 : 0));
    }
    const auto corner = [&](int i, int j) { return corners[j * (side + 1) + i]; };
    // The points of the edge from a to b, a excluded, b included; the same points backwards
    // for b to a.
    const auto edge = [&](int ai, int aj, int bi, int bj) {
        const bool forward = std::make_pair(aj, ai) < std::make_pair(bj, bi);
        const QPointF a = forward ? corner(ai, aj) : corner(bi, bj), b = forward ? corner(bi, bj) : corner(ai, aj);
        const quint32 seed = quint32((std::min(aj, bj) * (side + 1) + std::min(ai, bi)) * 2 + (ai != bi ? 1 : 0));
        QRandomGenerator wobble(seed);
        QVector<QPointF> points;
        const QPointF d = b - a, normal(-d.y(), d.x());
        for (int k = 1; k < 6; ++k)
            points << a + d * (k / 6.0) + normal * (wobble.bounded(0.16) - 0.08);
        if (!forward)
            std::reverse(points.begin(), points.end());
        points << (forward ? b : a);
        return points;
    };
    QList<QList<QPolygonF>> paths;
    for (int j = 0; j < side; ++j) {
        for (int i = 0; i < side; ++i) {
            QPolygonF ring;
            ring << corner(i, j);
            ring += QPolygonF(edge(i, j, i + 1, j));
            ring += QPolygonF(edge(i + 1, j, i + 1, j + 1));
            ring += QPolygonF(edge(i + 1, j + 1, i, j + 1));
            ring += QPolygonF(edge(i, j + 1, i, j));
            ring.removeLast();
            QList<QPolygonF> path{ring};
            if (random.bounded(4) == 0) {
                const QPointF c = (corner(i, j) + corner(i + 1, j + 1)) / 2;
                QPolygonF hole;
                for (int k = 0; k < 16; ++k)
                    hole << c + QPointF(cell / 6 * std::cos(-k * M_PI / 8), cell / 6 * std::sin(-k * M_PI / 8));
                path << hole;
            }
            paths << path;
        }
    }
    for (int b = 0; b < blobs; ++b) {
        const QPointF c(random.bounded(200.0), random.bounded(200.0));
        const double r = 2 + random.bounded(8.0);
        QPolygonF blob;
        const int n = 24 + int(random.bounded(40));
        for (int k = 0; k < n; ++k) {
            const double a = 2 * M_PI * k / n, radius = r * (0.8 + random.bounded(0.4));
            blob << c + QPointF(radius * std::cos(a), radius * std::sin(a));
        }
        paths << QList<QPolygonF>{blob};
    }
    return paths;
}

// Thin triangles from x = 0 to x = 100 mm: tips 1 um apart, bases 1 um wide and 2 um apart in
// shuffled order, so that their long edges cross one another all along at tiny angles.
inline QList<QList<QPolygonF>> fan(int count)
{
    QRandomGenerator random(72);
    QVector<int> order;
    for (int i = 0; i < count; ++i)
        order << i;
    for (int i = count - 1; i > 0; --i)
        std::swap(order[i], order[int(random.bounded(i + 1))]);
    QList<QList<QPolygonF>> paths;
    for (int i = 0; i < count; ++i) {
        const double base = 0.002 * order[i];
        paths.append({QPolygonF({QPointF(0, 0.001 * i), QPointF(100, base), QPointF(100, base + 0.001)})});
    }
    return paths;
}

// Thin triangles fanning out from one point 100 mm to a quarter circle, each over `over` of
// the quarter's `count` steps from its own step; the step of its second far corner shuffled
// within runs of `shuffled` (0: all), so that their far sides cross those of their neighbours.
inline QList<QList<QPolygonF>> pointFan(int count, int over, int shuffled)
{
    QRandomGenerator random(73);
    QVector<int> order;
    for (int i = 0; i < count; ++i)
        order << i;
    for (int i = count - 1; i > 0; --i) {
        const int from = shuffled ? std::max(0, i - shuffled + 1) : 0;
        std::swap(order[i], order[from + int(random.bounded(i - from + 1))]);
    }
    const auto at = [count](int step) {
        const double a = M_PI / 2 * step / count;
        return QPointF(50 + 100 * std::cos(a), 50 + 100 * std::sin(a));
    };
    QList<QList<QPolygonF>> paths;
    for (int i = 0; i < count; ++i)
        paths.append({QPolygonF({QPointF(50, 50), at(i), at(order[i] + over)})});
    return paths;
}

// A 64-sided circle of 20 mm radius, stacked: each copy moved 0.3 um on from the one before.
inline QList<QList<QPolygonF>> stacked(int copies)
{
    QList<QList<QPolygonF>> paths;
    for (int c = 0; c < copies; ++c) {
        QPolygonF circle;
        for (int k = 0; k < 64; ++k)
            circle << QPointF(25 + 20 * std::cos(2 * M_PI * k / 64) + 0.0003 * c, 25 + 20 * std::sin(2 * M_PI * k / 64));
        paths.append({circle});
    }
    return paths;
}

// Bands as a stroke converts straight lines: 100 mm long, 10 um wide, band i started 1 um
// beside the one before and turned 1e-5 rad further, so that it crosses the few after it at
// tiny angles and runs along its neighbours the whole way.
inline QList<QList<QPolygonF>> bands(int count)
{
    QList<QList<QPolygonF>> paths;
    for (int i = 0; i < count; ++i) {
        const double angle = 1e-5 * i;
        const QPointF start(0, 0.001 * i), direction(std::cos(angle), std::sin(angle));
        const QPointF normal(-direction.y() * 0.005, direction.x() * 0.005), end = start + 100 * direction;
        paths.append({QPolygonF({start - normal, end - normal, end + normal, start + normal})});
    }
    return paths;
}

struct Drawing
{
    QString name;
    QString file;
    int paths = 0;
    QList<QPolygonF> polygons; // as the tools take them from the imported group
    QList<QPolygonF> simplifyInput; // as Simplify's worker flattens the group
    int points = 0;
};

inline bool readDrawing(const QString &name, const QString &file, Drawing &drawing)
{
    drawing = Drawing();
    QString error;
    const QList<QPainterPath> paths = SVGParser::parseSvgFile(file, error);
    if (paths.isEmpty())
        return false;
    drawing.name = name;
    drawing.file = file;
    drawing.paths = paths.size();
    QPainterPath all;
    for (const QPainterPath &path : paths) {
        drawing.polygons += getPolygonsFromPathUnrefined(path);
        all.addPath(path);
    }
    drawing.simplifyInput = getPolygonsFromPath(all);
    for (const QPolygonF &polygon : qAsConst(drawing.polygons))
        drawing.points += polygon.size();
    return true;
}

inline QString writeDrawing(const QTemporaryDir &dir, const QString &name, const QByteArray &svg)
{
    const QString path = dir.filePath(name + QStringLiteral(".svg"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size() || !file.commit())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// The generated families, each written as an SVG file in `dir` and read back.
inline QList<Drawing> generatedDrawings(const QTemporaryDir &dir)
{
    const struct
    {
        const char *name;
        QList<QList<QPolygonF>> paths;
        double size;
        int decimals;
    } families[] = {{"strokes", strokes(2000, 300), 300, 3}, {"traced", traced(50, 800), 200, 3},
                    {"fan100", fan(100), 200, 4},           {"fan400", fan(400), 200, 4},
                    {"stacked200", stacked(200), 200, 5},   {"bands2000", bands(2000), 200, 5}};
    QList<Drawing> list;
    for (const auto &family : families) {
        Drawing d;
        const QString name = QString::fromLatin1(family.name);
        if (readDrawing(name, writeDrawing(dir, name, svgOf(family.paths, family.size, family.decimals)), d))
            list << d;
    }
    return list;
}

// The processor time of the calling process: what the work takes where it runs alone, which
// other work on a busy machine changes much less than the time on the clock.
class CpuClock
{
public:
    void start() { begin = now(); }
    qint64 nsecsElapsed() const { return now() - begin; }

private:
    static qint64 now()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }
    qint64 begin = now();
};

// --- GEOS ----------------------------------------------------------------------------

struct GeosContext
{
    GEOSContextHandle_t h = GEOS_init_r();
    GeosContext() = default;
    GeosContext(const GeosContext &) = delete;
    GeosContext &operator=(const GeosContext &) = delete;
    ~GeosContext() { GEOS_finish_r(h); }

    // Each ring a polygon, made valid when it is not; collapsed parts left out.
    GEOSGeometry *collection(const QList<QPolygonF> &rings)
    {
        GEOSMakeValidParams *params = GEOSMakeValidParams_create_r(h);
        GEOSMakeValidParams_setMethod_r(h, params, GEOS_MAKE_VALID_STRUCTURE);
        GEOSMakeValidParams_setKeepCollapsed_r(h, params, 0);
        std::vector<GEOSGeometry *> polygons;
        for (const QPolygonF &ring : rings) {
            QPolygonF closed = ring;
            if (closed.size() < 3)
                continue;
            if (closed.first() != closed.last())
                closed << closed.first();
            if (closed.size() < 4)
                continue;
            GEOSCoordSequence *seq = GEOSCoordSeq_create_r(h, unsigned(closed.size()), 2);
            for (int i = 0; i < closed.size(); ++i)
                GEOSCoordSeq_setXY_r(h, seq, unsigned(i), std::trunc(closed[i].x() * 1000) / 1000,
                                     std::trunc(closed[i].y() * 1000) / 1000);
            GEOSGeometry *polygon = GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
            if (GEOSisValid_r(h, polygon) != 1) {
                GEOSGeometry *valid = GEOSMakeValidWithParams_r(h, polygon, params);
                GEOSGeom_destroy_r(h, polygon);
                polygon = valid;
            }
            if (polygon && GEOSisEmpty_r(h, polygon) != 1)
                polygons.push_back(polygon);
            else if (polygon)
                GEOSGeom_destroy_r(h, polygon);
        }
        GEOSMakeValidParams_destroy_r(h, params);
        return GEOSGeom_createCollection_r(h, GEOS_GEOMETRYCOLLECTION, polygons.data(), unsigned(polygons.size()));
    }
};

// --- Ours, in a child process with a cap --------------------------------------------

struct Timed
{
    double ms = 0;
    int rings = 0;
    bool capped = false;
    bool failed = false;
    double peakMb = 0;
    double unionMs = 0; // GEOS's: the union alone
};

// A field of /proc/self/status in kB.
inline double statusKb(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const auto m = QRegularExpression(QLatin1String(field) + QStringLiteral(":\\s+(\\d+) kB")).match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() : 0;
}

// With ownTime, work returns its rings and sets the milliseconds it measured itself (and a
// second figure of its own), once.
inline Timed inChild(const std::function<int()> &work, int capSeconds, double *ownTime = nullptr)
{
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0)
        return {0, 0, false, true};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The peak from here on, and no more address space than the cap.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly)) {
            clear.write("5");
            clear.close();
        }
        const double startKb = statusKb("VmRSS");
        const double capMb = qEnvironmentVariableIsSet("VT_BENCH_MEMORY_MB") ? qEnvironmentVariableIntValue("VT_BENCH_MEMORY_MB") : 4096;
        const rlimit limit{rlim_t(statusKb("VmSize") * 1024 + capMb * 1024 * 1024), rlim_t(statusKb("VmSize") * 1024 + capMb * 1024 * 1024)};
        setrlimit(RLIMIT_AS, &limit);
        QList<double> times;
        int rings = 0;
        for (int run = 0; run < 3; ++run) {
            CpuClock clock;
            clock.start();
            rings = work();
            times << (ownTime ? *ownTime : clock.nsecsElapsed() / 1e6);
            if (times.first() >= 2000 || ownTime)
                break;
        }
        std::sort(times.begin(), times.end());
        const double result[4] = {times[times.size() / 2], double(rings), (statusKb("VmHWM") - startKb) / 1024,
                                  ownTime ? ownTime[1] : 0.0};
        const ssize_t written = write(fds[1], result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    Timed timed;
    if (poll(&p, 1, capSeconds * 1000) <= 0) {
        kill(pid, SIGKILL);
        timed.capped = true;
    } else {
        double result[4];
        if (read(fds[0], result, sizeof result) == sizeof result) {
            timed.ms = result[0];
            timed.rings = int(result[1]);
            timed.peakMb = result[2];
            timed.unionMs = result[3];
        } else {
            timed.failed = true;
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return timed;
}

inline QList<QPolygonF> moved(const QList<QPolygonF> &polygons, QPointF by)
{
    QList<QPolygonF> result;
    for (const QPolygonF &polygon : polygons)
        result << polygon.translated(by);
    return result;
}

inline QRectF boundsOf(const QList<QPolygonF> &polygons)
{
    QRectF bounds;
    for (const QPolygonF &polygon : polygons)
        bounds |= polygon.boundingRect();
    return bounds;
}

} // namespace geometrybench
