/*
 * Gives the planner's shared limits their values before any plan.
 */
#include "planner/motiontransition.h"

namespace motionPlanner {
double vMax = 0;
double aMax = 5000;
double jMax = 500000;
double cornerTolerance = 0.8;
} // namespace motionPlanner
