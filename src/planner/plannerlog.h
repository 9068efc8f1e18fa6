#pragma once
// Debug output of the motion planner ("vantrel.planner"). The planner writes many lines per
// plan; a filter rule can switch the category off, and then no line is even formatted.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(plannerLog)
