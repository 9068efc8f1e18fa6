/*
 * Defines the planner's logging category, which its header declares, in one place.
 */
#include "planner/plannerlog.h"

Q_LOGGING_CATEGORY(plannerLog, "vantrel.planner")
