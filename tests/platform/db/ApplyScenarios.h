#pragma once
// Apply scenarios run both on the embedded engine and on a Firebird server, each on an empty
// database of its own. Test thread only.

#include "platform/db/Connection.h"

// Three datasets applied as one group; a test-only trigger makes the third one fail: nothing
// reaches the database and every change stays cached; once the trigger is gone the same
// apply stores everything.
void applyGroupFailureLeavesEverythingCached(platform::db::Connection &db);

// Two workstations (connections) edit the same row: the second apply finds the row changed,
// refuses the change and hands it to the reconcile handler.
void secondEditOfARowIsRefusedAndReconciled(platform::db::Connection &first,
                                            platform::db::Connection &second);
