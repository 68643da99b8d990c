// One Active Work Session at a time also when an import of an Active package races a
// creation on another connection.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "inventory/testing/inventory_invoke_fixture.h"
#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"
#include "worksessions/testing/core_export_text.h"
#include "worksessions/work_session_import_commands.h"
#include "worksessions/work_session_lifecycle.h"

namespace halvion {
namespace {

using WorkSessionImportRace = testing::InventoryDatabaseTest;

// Both wait behind a writer of the test's own and are let go together. Had the import looked
// for an Active Work Session before taking the write lock, it could find none while the
// creation waits, and both would store an Active one.
TEST_F(WorkSessionImportRace, AnImportAndACreateLeaveOneActive) {
  const std::string package = testing::edited(testing::core_export_text(),
                                              {{testing::kCoreStatus, R"("status": "Active",)"}});
  SqliteConnection importing = testing::open_invoked_inventory(dir());
  SqliteConnection creating = testing::open_invoked_inventory(dir());
  testing::run(db(), "BEGIN IMMEDIATE");
  std::optional<Result<WorkSessionImportResult>> imported;
  std::optional<Result<WorkSessionRecord>> created;
  std::thread import_thread(
      [&] { imported.emplace(work_session_import_package(importing, package)); });
  std::thread create_thread([&] {
    created.emplace(work_session_create(creating, {"Audit", "AUD-1", "", "", "", "", ""}));
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  testing::run(db(), "ROLLBACK");
  import_thread.join();
  create_thread.join();

  ASSERT_TRUE(imported->ok()) << imported->error();
  const std::vector<std::string> statuses =
      testing::rows(db(), "SELECT id, status FROM work_sessions ORDER BY id");
  if (created->ok()) {
    EXPECT_EQ(statuses, (std::vector<std::string>{"ws-aud-1|Active", "ws-inc-7|Paused"}));
  } else {
    EXPECT_EQ(created->error(),
              "A Work Session is already active: INC-7. Continue, pause, or finish it before "
              "creating another.");
    EXPECT_EQ(statuses, std::vector<std::string>{"ws-inc-7|Active"});
  }
}

}  // namespace
}  // namespace halvion
