#pragma once
// Qt edition: the blend that replaces the sharp corner where two polyline segments meet
// (see cornerblend.h for the model). The first and the last point of a polyline are
// corners too, collapsed onto the point.

#include "planner/cornerbase.h"
#include "planner/motiontransition.h"

#include <QLineF>
#include <QPointF>

using CornerParams = cornerBlend::CornerRecord<QPointF>;

class CornerTransition : public cornerBlend::CornerBase<CornerTransition, MotionTransition, QPointF>
{
    friend class cornerBlend::CornerBase<CornerTransition, MotionTransition, QPointF>;

public:
    // An inner corner gets all four lines; the first point (null, cornerless line of the
    // first segment, null, first segment), the last point (cornerless line of the last
    // segment, null, last segment, null). The corner owns none of them; it writes its
    // blend ends into the two cornerless lines.
    CornerTransition(QLineF *cornerlessLineIn, QLineF *cornerlessLineOut, QLineF *lineIn, QLineF *lineOut);

    // The blend that enters and leaves with the given speed.
    void updateCornerParamsFromSpeed(double speed);
    // Writes the parameters to the debug log.
    void cornerParams() const;
    void updateCornerPoints();
    void collapseToPoint();
    // The current parameters as a record.
    CornerParams currentParams() const { return record(); }

    static CornerParams scaledCornerParams(double alpha, const CornerParams &p);
    static MotionState cornerMidState(const CornerParams &p);

    bool isInner() const { return cornerlessLineIn && cornerlessLineOut; }
    static MotionLimits limits();

    QLineF *cornerlessLineIn = nullptr;
    QLineF *cornerlessLineOut = nullptr;
    QLineF *lineIn = nullptr;
    QLineF *lineOut = nullptr;

private:
    void updateAngles();
    void updateLimitingAxis();
    cornerBlend::Choice chooseFromError(const cornerBlend::ErrorCandidates &c) const;
    void appendBlendSample(int first, double t, const cornerBlend::BlendState<QPointF> &s);
    void noteLimitingAxis() const;
    void noteInvalidParams() const;
    void noteErrorParams() const;
    void noteSpeedCap() const;
    void noteScaled(double alpha) const;
};
