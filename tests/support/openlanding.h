#pragma once
// File > Open looks at the file in a worker before the document gets a tab (a file refused
// then gets none): a test waits for that as a user waits for the tab.
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"

#include <QTest>

namespace openlanding {

// Waits until every file asked to be opened has been looked at: its tab is made and current
// (its reading goes on), or a message said why it got none. False when that took `timeoutMs`.
inline bool waitForOpenToLand(const CentralWindowController *central, int timeoutMs = 20000)
{
    return QTest::qWaitFor([central] { return !central->isCheckingFiles(); }, timeoutMs);
}

// Waits until nothing is being opened any more and the current document shows what was read,
// as a user waits before working on it: every file asked for has been looked at, every document
// read, and the current one's layers rows and view are shown (Save, Run and the rest refuse a
// document still being read). False when that took `timeoutMs`.
inline bool waitForOpenDocuments(const CentralWindowController *central, int timeoutMs = 20000)
{
    return QTest::qWaitFor(
        [central] {
            return !central->isOpening() && (!central->currentView || !central->currentView->sceneRepaintsHeld());
        },
        timeoutMs);
}

} // namespace openlanding
