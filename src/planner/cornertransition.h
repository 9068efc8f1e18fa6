#pragma once
// Qt edition: the blend that replaces the sharp corner where two polyline segments meet
// (see cornerblend.h for the model). The first and the last point of a polyline are
// corners too, collapsed onto the point.

#include "planner/cornerblend.h"
#include "planner/motiontransition.h"

#include <QLineF>
#include <QPointF>

using CornerParams = cornerBlend::CornerRecord<QPointF>;

class CornerTransition : public MotionTransition
{
public:
    // An inner corner gets all four lines; the first point (null, cornerless line of the
    // first segment, null, first segment), the last point (cornerless line of the last
    // segment, null, last segment, null). The corner owns none of them; it writes its
    // blend ends into the two cornerless lines.
    CornerTransition(QLineF *cornerlessLineIn, QLineF *cornerlessLineOut, QLineF *lineIn, QLineF *lineOut);

    void sampleMotionStates() override;
    double totalTime() override;

    // The quickest blend whose deviation is Ec within aMax and jMax.
    void updateCornerParams();
    // The blend that enters and leaves with the given speed.
    void updateCornerParamsFromSpeed(double speed);
    // The blend scaled at unchanged jerk: speed by alpha^2.
    void updateCornerParamsFromAlpha(double alpha);
    // Writes the parameters to the debug log.
    void cornerParams() const;
    void restoreInitialParams();
    // Takes the parameters of a record (of this corner) and moves the blend points.
    void restoreParams(const CornerParams &p);
    void updateCornerPoints();
    void updateBoundaryStates();
    void collapseToPoint();
    void appendMotionStates(int first, int last, int steps);
    void appendMotionStatesIfInner(int first, int last, int steps);
    void sampleFirstHalf();
    void sampleSecondHalf();
    // The current parameters as a record.
    CornerParams currentParams() const;

    static CornerParams scaledCornerParams(double alpha, const CornerParams &p);
    static MotionState cornerMidState(const CornerParams &p);

    bool isInner() const { return cornerlessLineIn && cornerlessLineOut; }

    QLineF *cornerlessLineIn = nullptr;
    QLineF *cornerlessLineOut = nullptr;
    QLineF *lineIn = nullptr;
    QLineF *lineOut = nullptr;
    int yLimiting = 0;
    double Ec = 0;
    double Tc = 0;
    double Lc = 0;
    double Vc = 0;
    double Ac = 0;
    double Jx = 0;
    double Jy = 0;
    double startAngle = 0;
    double endAngle = 0;
    double epsilonAngle = 0;
    QPointF psc;
    QPointF pec;
    QPointF pc;
    QPointF startAcc;
    QPointF startVel;
    QPointF endAcc;
    QPointF endVel;
    QPointF midAcc;
    QPointF midVel;
    QPointF midPos;
    CornerParams initialParams;

private:
    void updateAngles();
    void updateLimitingAxis();
    void logSpeedCap() const;
};
