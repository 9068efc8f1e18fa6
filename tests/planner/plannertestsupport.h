#pragma once
// Helpers of the planner tests: guards for the planners' process-wide limits, a capture of
// standard output and a builder of single corners.

#include "planner/cornertransition.h"
#include "planner/motiontransition.h"
#include "planner/trajectorycorner.h"
#include "planner/trajectorytypes.h"
#include "plannerchain.h"

#include <QLineF>
#include <QPolygonF>
#include <QLoggingCategory>
#include <QString>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <unistd.h>
#include <vector>

namespace plannertest {

// The planner writes several debug lines per try of its searches.
inline void quietPlannerLog()
{
    QLoggingCategory::setFilterRules(QStringLiteral("vantrel.planner.debug=false"));
}

// Sets a planner edition's four process-wide limits for one test and restores them
// afterwards.
class ScopedLimits
{
public:
    ScopedLimits(double &vMax, double &aMax, double &jMax, double &cornerTolerance, double v, double a, double j,
                 double tolerance)
        : refs{&vMax, &aMax, &jMax, &cornerTolerance}, saved{vMax, aMax, jMax, cornerTolerance}
    {
        const double values[] = {v, a, j, tolerance};
        for (int i = 0; i < 4; ++i)
            *refs[i] = values[i];
    }
    ~ScopedLimits()
    {
        for (int i = 0; i < 4; ++i)
            *refs[i] = saved[i];
    }
    ScopedLimits(const ScopedLimits &) = delete;
    ScopedLimits &operator=(const ScopedLimits &) = delete;

private:
    double *refs[4];
    double saved[4];
};

struct QtLimits : ScopedLimits
{
    QtLimits(double vMax, double aMax, double jMax, double cornerTolerance)
        : ScopedLimits(motionPlanner::vMax, motionPlanner::aMax, motionPlanner::jMax, motionPlanner::cornerTolerance,
                       vMax, aMax, jMax, cornerTolerance)
    {
    }
};

struct StandaloneLimits : ScopedLimits
{
    StandaloneLimits(double vMax, double aMax, double jMax, double cornerTolerance)
        : ScopedLimits(trajectoryPlanner::vMax, trajectoryPlanner::aMax, trajectoryPlanner::jMax,
                       trajectoryPlanner::cornerTolerance, vMax, aMax, jMax, cornerTolerance)
    {
    }
};

// Collects what is written to standard output (printf and std::cout) while it lives.
class StdoutCapture
{
public:
    StdoutCapture()
    {
        std::fflush(stdout);
        std::cout.flush();
        file = std::tmpfile();
        saved = ::dup(1);
        ::dup2(::fileno(file), 1);
    }
    ~StdoutCapture() { restore(); }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    QString text()
    {
        restore();
        std::rewind(file);
        QByteArray bytes;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, int(n));
        return QString::fromUtf8(bytes);
    }

private:
    void restore()
    {
        if (saved < 0)
            return;
        std::fflush(stdout);
        std::cout.flush();
        ::dup2(saved, 1);
        ::close(saved);
        saved = -1;
    }
    std::FILE *file = nullptr;
    int saved = -1;
};

// An inner corner of the Qt edition at pc, entered in direction startAngle and left in
// direction endAngle, with segments of the given length; it owns its lines.
struct QtCorner
{
    QtCorner(QPointF pc, double startAngle, double endAngle, double length = 10)
        : lineIn(pc - length * QPointF(std::cos(startAngle), std::sin(startAngle)), pc),
          lineOut(pc, pc + length * QPointF(std::cos(endAngle), std::sin(endAngle))),
          cornerlessIn(lineIn),
          cornerlessOut(lineOut)
    {
        corner = std::make_unique<CornerTransition>(&cornerlessIn, &cornerlessOut, &lineIn, &lineOut);
    }
    QLineF lineIn;
    QLineF lineOut;
    QLineF cornerlessIn;
    QLineF cornerlessOut;
    std::unique_ptr<CornerTransition> corner;
};

// The same corner in the standalone edition.
inline std::unique_ptr<trajectoryPlanner::CornerTransition> standaloneCorner(QPointF pc, double startAngle,
                                                                           double endAngle, double length = 10)
{
    using trajectoryPlanner::Point2D;
    const Point2D c(pc.x(), pc.y());
    return std::make_unique<trajectoryPlanner::CornerTransition>(
        Point2D(pc.x() - length * std::cos(startAngle), pc.y() - length * std::sin(startAngle)), c,
        Point2D(pc.x() + length * std::cos(endAngle), pc.y() + length * std::sin(endAngle)));
}

} // namespace plannertest

