/*
 * Runs transactions on a real inventory database, using a probe row in app_settings to see whether
 * writes lasted. A second connection to the same directory plays the competing writer.
 */
#include "store/sql_transaction.h"

#include <gtest/gtest.h>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

using Transaction = testing::InventoryDatabaseTest;

const char kCount[] = "SELECT COUNT(*) FROM app_settings WHERE key = 'probe'";
const char kInsert[] = "INSERT INTO app_settings (key, value) VALUES ('probe', 'x')";

TEST_F(Transaction, KeepsItsWritesOnlyWhenCommitted) {
  {
    // The inner scope ends without a commit, so the destructor must roll the insert back.
    auto dropped = SqlTransaction::begin(db(), TransactionMode::immediate);
    ASSERT_TRUE(dropped.ok()) << dropped.error();
    testing::run(db(), kInsert);
  }
  EXPECT_FALSE(db().in_transaction());
  EXPECT_EQ(testing::value(db(), kCount), "0");

  // SQLite refuses a BEGIN inside a transaction, so this also needs the first one to be over.
  auto kept = SqlTransaction::begin(db(), TransactionMode::immediate);
  ASSERT_TRUE(kept.ok()) << kept.error();
  testing::run(db(), kInsert);
  ASSERT_TRUE(kept->commit().ok());
  EXPECT_EQ(testing::value(db(), kCount), "1");
}

TEST_F(Transaction, BeginWaitsForTheWriteLockAndReportsWhenItCannotHaveIt) {
  auto other = open_inventory_database(dir());
  ASSERT_TRUE(other.ok()) << other.error();
  testing::run(*other, "BEGIN IMMEDIATE");
  // With no busy timeout the begin fails at once instead of waiting for `other`.
  ASSERT_TRUE(db().set_busy_timeout(0).ok());
  auto refused = SqlTransaction::begin(db(), TransactionMode::immediate);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "database is locked");
  EXPECT_FALSE(db().in_transaction());
  testing::run(*other, "ROLLBACK");
}

}  // namespace
}  // namespace halvion
