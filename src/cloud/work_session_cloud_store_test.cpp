// The store of a sync's outcome on a real database file: COALESCE keeps what a field leaves
// out, and a rebinding forgets the trace only together with a successful store.
#include "cloud/work_session_cloud_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

// There is no WHERE clause because the tests keep a single row, and the sync time is reduced to
// set or not set, as its value depends on the clock.
constexpr char kBindingColumns[] =
    "SELECT backend_work_session_id, sync_enabled, cloud_sync_status, cloud_workspace_id, "
    "cloud_workspace_name, last_synced_at IS NOT NULL, last_cloud_trace_record_id, "
    "last_cloud_trace_id, last_cloud_trace_sha256, last_cloud_trace_revision, "
    "last_cloud_trace_emitted_at FROM work_sessions";

class WorkSessionCloudStore : public testing::InventoryDatabaseTest {
 protected:
  // The row starts bound and with a published trace, but last_synced_at is left NULL, so a 0 in
  // the sixth place of binding() means that no store has gone through.
  void SetUp() override {
    InventoryDatabaseTest::SetUp();
    testing::run(db(),
                 "INSERT INTO work_sessions (id, session_type, reference, status, "
                 "backend_work_session_id, sync_enabled, cloud_sync_status, cloud_workspace_id, "
                 "cloud_workspace_name, last_cloud_trace_record_id, last_cloud_trace_id, "
                 "last_cloud_trace_sha256, last_cloud_trace_revision, "
                 "last_cloud_trace_emitted_at) VALUES ('ws-1', 'Troubleshooting', 'INC-1', "
                 "'Active', 'cws-old', 0, 'reauthorization_required', 'ws-a', 'Alpha', 'rec-1', "
                 "'tr-1', 'abc', 3, '2026-01-02T03:04:05Z')");
  }
  std::vector<std::string> binding() { return testing::rows(db(), kBindingColumns); }
};

TEST_F(WorkSessionCloudStore, AnOutcomeWithoutWorkspaceKeepsTheStoredOneAndTheTrace) {
  // The empty fields are the backend id, workspace id and workspace name, so cws-old, ws-a and
  // Alpha stay, while the flag goes from 0 to 1 and the status to synced.
  auto stored = work_session_update_cloud_sync(db(), "ws-1", {{}, true, "synced", {}, {}});
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(stored->cloud_sync_status, "synced");
  EXPECT_EQ(binding(), std::vector<std::string>{
                           "cws-old|1|synced|ws-a|Alpha|1|rec-1|tr-1|abc|3|2026-01-02T03:04:05Z"});
  // An UPDATE that matches no row is no error in SQL; the failure comes from the reload that
  // follows it.
  EXPECT_EQ(work_session_update_cloud_sync(db(), "ws-gone", {{}, true, "synced", {}, {}})
                .error(),
            "Work Session not found.");
}

TEST_F(WorkSessionCloudStore, ARebindingForgetsTheTraceOnlyWithTheStore) {
  const CloudSyncOutcome outcome{"cws-new", true, "synced", "ws-b", "Beta"};
  // A store that fails: the cleared trace must come back with it, or the workspace lock
  // would be gone while the old binding stays.
  testing::run(db(),
               "CREATE TRIGGER refuse_store BEFORE UPDATE OF sync_enabled ON work_sessions "
               "BEGIN SELECT RAISE(ABORT, 'store refused'); END");
  // The trigger fires on sync_enabled alone, so the clearing of the trace succeeds first and the
  // store after it fails, which is the case the transaction is for.
  EXPECT_EQ(work_session_rebind_cloud_sync(db(), "ws-1", outcome).error(),
            "Inventory database error: store refused");
  // The 0 for the sync time and the intact tr-1 show that neither statement left a change behind.
  EXPECT_EQ(binding(),
            std::vector<std::string>{"cws-old|0|reauthorization_required|ws-a|Alpha|0|rec-1|"
                                     "tr-1|abc|3|2026-01-02T03:04:05Z"});
  // The connection is used again below, so the failed rebinding must not leave its transaction
  // open.
  EXPECT_FALSE(db().in_transaction());

  testing::run(db(), "DROP TRIGGER refuse_store");
  auto stored = work_session_rebind_cloud_sync(db(), "ws-1", outcome);
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(stored->backend_work_session_id, "cws-new");
  EXPECT_EQ(stored->last_cloud_trace_id, std::nullopt);
  EXPECT_EQ(binding(), std::vector<std::string>{"cws-new|1|synced|ws-b|Beta|1|NULL|NULL|NULL|NULL|NULL"});
}

}  // namespace
}  // namespace halvion
