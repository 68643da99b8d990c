#include "worksessions/work_session_export_package.h"

#include <gtest/gtest.h>

#include "store/sql_transaction.h"
#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"
#include "worksessions/testing/export_seed.h"

namespace halvion {
namespace {

using ExportPackage = testing::InventoryDatabaseTest;

// The trace publication builds the package inside a transaction of its own: the builder must
// not begin one, and must see that transaction's writes.
TEST_F(ExportPackage, BuildsInsideTheCallersTransactionAndSeesItsWrites) {
  testing::run(db(), testing::kExportSeedSql);
  Result<SqlTransaction> held = SqlTransaction::begin(db(), TransactionMode::immediate);
  ASSERT_TRUE(held.ok()) << held.error();
  testing::run(db(), "DELETE FROM operational_timeline_events WHERE id = 'tl-2'");

  Result<WorkSessionExportPackage> package = work_session_build_export_package(db(), "ws-core");
  ASSERT_TRUE(package.ok()) << package.error();
  EXPECT_EQ(package->schema_version, 1);
  ASSERT_EQ(package->timeline_events.size(), 2u);
  EXPECT_EQ(package->timeline_events[0].id, "tl-3");
  EXPECT_EQ(package->session_history.size(), 2u);
  EXPECT_TRUE(held->commit().ok());
}

}  // namespace
}  // namespace halvion
