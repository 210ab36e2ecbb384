// Applying cached changes on a Firebird server: the same scenarios as on the embedded engine.
#include "ApplyScenarios.h"
#include "ServerFixture.h"

TEST_F(ServerTest, ApplyGroupFailureLeavesTheDatabaseUnchangedAndEveryChangeCached)
{
    applyGroupFailureLeavesEverythingCached(db_);
}

TEST_F(ServerTest, SecondEditOfARowIsRefusedAndReconciled)
{
    platform::db::Connection other; // a second workstation
    other.open(params_);
    secondEditOfARowIsRefusedAndReconciled(db_, other);
}
