#pragma once
// The Default and Custom library lists read their files in a worker and fill as the rows come:
// a test waits for them as a user waits for the list to fill.
#include "leftpanel/librarypanelcontroller.h"

#include <QTest>

namespace libraryfill {

// Waits until no fill of the Default or Custom list is under way; false when that took
// `timeoutMs`.
inline bool waitForLists(const LibraryPanelController *library, int timeoutMs = 20000)
{
    return QTest::qWaitFor([library] { return !library->isFillingLists(); }, timeoutMs);
}

} // namespace libraryfill
