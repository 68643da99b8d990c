#include "inventory/device_csv_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/inventory_database.h"
#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

using ::testing::ElementsAre;
using DeviceCsvImport = testing::InventoryDatabaseTest;

std::string device_count(SqliteConnection& db) {
  return testing::value(db, "SELECT count(*) FROM devices");
}

TEST_F(DeviceCsvImport, RefusesAFileWhoseHeaderCannotServeBeforeWritingAnything) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"hostname,ip\nr1,10.0.0.1\n", "CSV import missing required header: managementip"},
      {"name,managementIp\nr1,10.0.0.1\n", "CSV import missing required header: hostname"},
      {"ip,address\n", "CSV import missing required header: hostname"},
      {"", "CSV import missing required header: hostname"},
      {"\xEF\xBB\xBF\r\n", "CSV import missing required header: hostname"},
      {"hostname,managementIp,\"tags\nr1,10.0.0.1,core\n",
       "Inventory database error: CSV error: record 1 (line: 1, byte: 0): quoted field is never "
       "closed, so the rest of the file went into this row and no row after it was read"},
  };
  for (const Case& c : cases) {
    const Result<InventoryCsvImportResult> result = import_devices_csv(db(), c.text);
    ASSERT_FALSE(result.ok()) << c.text;
    EXPECT_EQ(result.error(), c.error) << c.text;
    EXPECT_FALSE(db().in_transaction()) << c.text;
  }
  EXPECT_EQ(device_count(db()), "0");
}

TEST_F(DeviceCsvImport, KeepsTheFirstTenMessagesAndCountsEverySkippedRow) {
  std::string text = "hostname,managementIp\n";
  // Rows 2 to 31: every odd row is good, every even row lacks its address.
  for (int row = 2; row <= 31; ++row) {
    text += "r" + std::to_string(row) + "," + (row % 2 == 1 ? "10.0.0.1" : "") + "\n";
  }
  const Result<InventoryCsvImportResult> result = import_devices_csv(db(), text);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->inserted, 15u);
  EXPECT_EQ(result->skipped, 15u);
  EXPECT_THAT(result->errors,
              ElementsAre("Row 2 skipped: missing management IP.",
                          "Row 4 skipped: missing management IP.",
                          "Row 6 skipped: missing management IP.",
                          "Row 8 skipped: missing management IP.",
                          "Row 10 skipped: missing management IP.",
                          "Row 12 skipped: missing management IP.",
                          "Row 14 skipped: missing management IP.",
                          "Row 16 skipped: missing management IP.",
                          "Row 18 skipped: missing management IP.",
                          "Row 20 skipped: missing management IP."));
  EXPECT_EQ(device_count(db()), "15");
}

TEST_F(DeviceCsvImport, ALoneOpeningQuoteSaysTheRestOfTheFileWentIntoItsRow) {
  const Result<InventoryCsvImportResult> result = import_devices_csv(
      db(), "hostname,managementIp\ngood-1,10.0.0.1\n\"lone-2,10.0.0.2\ngood-3,10.0.0.3\n");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->inserted, 1u);
  EXPECT_EQ(result->skipped, 1u);
  EXPECT_THAT(result->errors,
              ElementsAre("Row 3 skipped: CSV error: record 3 (line: 3, byte: 38): quoted field "
                          "is never closed, so the rest of the file went into this row and no "
                          "row after it was read"));
  EXPECT_EQ(testing::value(db(), "SELECT group_concat(hostname) FROM devices"), "good-1");
}

TEST_F(DeviceCsvImport, StopsWhenSQLiteRollsTheTransactionBackByItself) {
  // A page budget that holds a small row but not a row with a 64 KiB cell. SQLite answers
  // the big row with "database or disk is full" and rolls the whole transaction back; the
  // small row after it would then be kept on its own while the import failed.
  const int pages = std::stoi(testing::value(db(), "PRAGMA page_count"));
  testing::run(db(), "PRAGMA max_page_count = " + std::to_string(pages + 4));
  const std::string text = "hostname,managementIp,vendor\n"
                           "r2,10.0.0.2,Acme\n"
                           "r3,10.0.0.3," + std::string(64 * 1024, 'x') + "\n"
                           "r4,10.0.0.4,Acme\n";
  const Result<InventoryCsvImportResult> result = import_devices_csv(db(), text);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Inventory database error: database or disk is full");
  EXPECT_FALSE(db().in_transaction());
  EXPECT_EQ(device_count(db()), "0");
  EXPECT_EQ(testing::value(db(), "SELECT count(*) FROM credentials WHERE source = 'import'"), "0");
}

TEST_F(DeviceCsvImport, RollsBackAndReportsACommitThatFails) {
  // Another connection in the middle of a read keeps the file from being written at commit.
  auto reader = SqliteConnection::open(dir().database_file().string(), kInventoryOpenFlags);
  ASSERT_TRUE(reader.ok()) << reader.error();
  testing::run(*reader, "BEGIN");
  EXPECT_EQ(device_count(*reader), "0");
  ASSERT_TRUE(db().set_busy_timeout(0).ok());

  const Result<InventoryCsvImportResult> result =
      import_devices_csv(db(), "hostname,managementIp\nr2,10.0.0.2\n");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Inventory database error: database is locked");
  EXPECT_FALSE(db().in_transaction());

  testing::run(*reader, "COMMIT");
  EXPECT_EQ(device_count(db()), "0");
}

}  // namespace
}  // namespace halvion
