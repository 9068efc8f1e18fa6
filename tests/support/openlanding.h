#pragma once
// File > Open looks at the file in a worker before the document gets a tab (a file refused
// then gets none): a test waits for that as a user waits for the tab.
#include "controller/centralwindowcontroller.h"

#include <QTest>

namespace openlanding {

// Waits until every file asked to be opened has been looked at: its tab is made and current
// (its reading goes on), or a message said why it got none. False when that took `timeoutMs`.
inline bool waitForOpenToLand(const CentralWindowController *central, int timeoutMs = 20000)
{
    return QTest::qWaitFor([central] { return !central->isCheckingFiles(); }, timeoutMs);
}

} // namespace openlanding
