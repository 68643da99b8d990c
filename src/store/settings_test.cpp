/*
 * Checks the settings functions against a real inventory database: the default and its
 * replacement, the texts of failures and the form of the clock's answer. Some rows are written
 * with plain SQL to store values that upsert_setting is not used for here, such as blobs.
 */
#include "store/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "store/testing/sql_probe.h"
#include "store/testing/inventory_database_test_fixture.h"

namespace halvion {
namespace {

using testing::run;

using Settings = testing::InventoryDatabaseTest;

TEST_F(Settings, BackendUrlIsTheDefaultUntilOneIsStored) {
  EXPECT_EQ(read_cloud_backend_url(db()).value(), "https://cloud.halvion.example");
  ASSERT_TRUE(upsert_setting(db(), "cloud.backend_url", "http://127.0.0.1:8080/api").ok());
  EXPECT_EQ(read_cloud_backend_url(db()).value(), "http://127.0.0.1:8080/api");
  // The spaces and the trailing slash must survive, since reading neither trims nor normalizes.
  ASSERT_TRUE(upsert_setting(db(), "cloud.backend_url", " https://other.example/ ").ok());
  EXPECT_EQ(read_cloud_backend_url(db()).value(), " https://other.example/ ");  // as stored
  // Two upserts on one key leave one row: the second replaced the value.
  EXPECT_EQ(testing::value(db(), "SELECT COUNT(*) FROM app_settings WHERE key = 'cloud.backend_url'"), "1");
}

TEST_F(Settings, AStoredEmptyValueIsKept) {
  run(db(), "INSERT INTO app_settings (key, value) VALUES ('cloud.backend_url', '')");
  EXPECT_EQ(read_cloud_backend_url(db()).value(), "");
}

TEST_F(Settings, FailuresCarryThePrefix) {
  run(db(), "UPDATE app_settings SET value = x'00' WHERE key = 'inventory_seeded'");
  // x'68' is the single byte of "h", but its storage type is blob, and that must be an error and
  // not fall back to the default.
  run(db(), "INSERT INTO app_settings (key, value) VALUES ('cloud.backend_url', x'68')");
  EXPECT_EQ(read_cloud_backend_url(db()).error(),
            "Inventory database error: Invalid column type Blob at index: 0, name: value");
  // Without the table, preparing the statement already fails, and that message must carry the
  // prefix too.
  run(db(), "DROP TABLE app_settings");
  EXPECT_EQ(read_cloud_backend_url(db()).error(), "Inventory database error: no such table: app_settings");
  EXPECT_EQ(upsert_setting(db(), "k", "v").error(), "Inventory database error: no such table: app_settings");
}

TEST_F(Settings, ClockGivesUtcWithMilliseconds) {
  const auto now = database_now_timestamp(db());
  ASSERT_TRUE(now.ok()) << now.error();
  // '9' stands for any digit.
  const std::string shape = "9999-99-99T99:99:99.999Z";
  // Must stop the test on a mismatch, because the loop indexes `now` by the positions of `shape`.
  ASSERT_EQ(now->size(), shape.size()) << *now;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '9') {
      EXPECT_TRUE((*now)[i] >= '0' && (*now)[i] <= '9') << *now;
    } else {
      EXPECT_EQ((*now)[i], shape[i]) << *now;
    }
  }
}

}  // namespace
}  // namespace halvion
