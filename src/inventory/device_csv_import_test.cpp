/*
 * Runs import_devices_csv on CSV text against the fixture's database, then checks both the
 * returned tally and what the tables hold afterwards. The first tests cover files refused at the
 * header and the limit on messages, the next the row numbering around quoted fields that span
 * lines. The last two make the database itself fail, once during a row and once at commit, and
 * expect nothing of the import to remain.
 */
#include "inventory/device_csv_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "store/inventory_database.h"
#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

using ::testing::ElementsAre;
using DeviceCsvImport = testing::InventoryDatabaseTest;

// The count comes back as text, so the tests compare it with strings such as "0" and "15".
std::string device_count(SqliteConnection& db) {
  return testing::value(db, "SELECT count(*) FROM devices");
}

TEST_F(DeviceCsvImport, RefusesAFileWhoseHeaderCannotServeBeforeWritingAnything) {
  struct Case {
    std::string text;
    std::string error;
  };
  // With both columns missing, hostname is the one reported because it is checked first. Empty
  // text and a lone byte order mark count as a header without columns, not as a reading error;
  // only the unclosed quote in the last case gives the reader's own message.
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
    // The header is checked before BEGIN IMMEDIATE, so a refused file must leave no transaction
    // open.
    EXPECT_FALSE(db().in_transaction()) << c.text;
  }
  EXPECT_EQ(device_count(db()), "0");
}

TEST_F(DeviceCsvImport, KeepsTheFirstTenMessagesAndCountsEverySkippedRow) {
  std::string text = "hostname,managementIp\n";
  // Rows 2 to 31: every odd row is good, every even row lacks its address.
  for (int row = 2; row <= 31; ++row) {
    // An even row ends right after the comma, which gives an empty address cell; of the 30 rows,
    // 15 are good and 15 are skipped.
    text += "r" + std::to_string(row) + "," + (row % 2 == 1 ? "10.0.0.1" : "") + "\n";
  }
  const Result<InventoryCsvImportResult> result = import_devices_csv(db(), text);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->inserted, 15u);
  EXPECT_EQ(result->skipped, 15u);
  // kMaxCsvImportMessages is 10, so the messages end with row 20. Rows 22 to 30 add five to the
  // skipped count without leaving a text.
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

TEST_F(DeviceCsvImport, AStrayQuoteNamesTheRowsItTookAndCountsThemSkipped) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t inserted;
    std::uint64_t skipped;
    std::vector<std::string> errors;
    std::string hostnames;  // stored, in order
  };
  const Case cases[] = {
      {"closed by the opening quote of a later row's two tags; later rows keep their numbers",
       "hostname,managementIp,connectionProtocol,connectionPort,tags\n"
       "\"lone-2,10.0.0.2,ssh,22,\n"
       "good-3,10.0.0.3,ssh,22,\n"
       "good-4,10.0.0.4,ssh,22,\n"
       "\n"
       "good-5,10.0.0.5,ssh,22,\n"
       "tagged-6,10.0.0.6,ssh,22,\"core,pe\"\n"
       "good-7,10.0.0.7,ssh,22,\n"
       "bad-8,,ssh,22,\n",
       1, 6,
       {"Row 2: a quote opened here closes on line 7; rows 3 to 6 were read into it",
        "Row 8 skipped: missing management IP."},
       "good-7"},
      {"the record comes out with the header's length, but the quote closed inside text",
       "hostname,managementIp,location,tags\n"
       "r2,10.0.0.2,\"Rack 1\n"
       "r3,10.0.0.3,Rack 2,\n"
       "r4,10.0.0.4,Rack 4,\"a,b\"\n"
       "r5,10.0.0.5,Rack 5,\n",
       1, 3,
       {"Row 2: a quote opened here closes on line 4; rows 3 to 4 were read into it"},
       "r5"},
      {"closed where a field ends, leaving a line break in a host name",
       "hostname,managementIp,tags\n"
       "\"lone-2,10.0.0.2,\n"
       "good-3\",10.0.0.3,\n"
       "good-4,10.0.0.4,\n",
       1, 2,
       {"Row 2: a quote opened here closes on line 3; row 3 was read into it"},
       "good-4"},
      {"never closed: the rest of the file went into its row, and those rows count as skipped",
       "hostname,managementIp\ngood-1,10.0.0.1\n\"lone-2,10.0.0.2\ngood-3,10.0.0.3\n",
       1, 2,
       {"Row 3 skipped: CSV error: record 3 (line: 3, byte: 38): quoted field is never closed, "
        "so the rest of the file went into this row and no row after it was read"},
       "good-1"},
      {"a location on two lines is a field like any other and moves no row number",
       "hostname,managementIp,location\n"
       "r2,10.0.0.2,\"Rack 3\nshelf B\"\n"
       "r3,10.0.0.3,\"Rack \"\"4\"\"\"\n"
       "r4,,x\n",
       2, 1,
       {"Row 4 skipped: missing management IP."},
       "r2,r3"},
  };
  for (const Case& c : cases) {
    // Each case starts with an empty table, so the hostnames read back below come from that case
    // alone.
    testing::run(db(), "DELETE FROM devices");
    const Result<InventoryCsvImportResult> result = import_devices_csv(db(), c.text);
    ASSERT_TRUE(result.ok()) << c.name << ": " << result.error();
    EXPECT_EQ(result->inserted, c.inserted) << c.name;
    EXPECT_EQ(result->skipped, c.skipped) << c.name;
    EXPECT_EQ(result->errors, c.errors) << c.name;
    EXPECT_EQ(testing::value(db(), "SELECT group_concat(hostname) FROM "
                                   "(SELECT hostname FROM devices ORDER BY hostname)"),
              c.hostnames)
        << c.name;
  }
  // This reads what the last case left behind, as the table is emptied only at the start of a
  // case. A case added after it would remove the two-line location.
  EXPECT_EQ(testing::value(db(), "SELECT location FROM devices WHERE hostname = 'r2'"),
            "Rack 3\nshelf B");
}

TEST_F(DeviceCsvImport, StopsWhenSQLiteRollsTheTransactionBackByItself) {
  // A page budget that holds a small row but not a row with a 64 KiB cell. SQLite answers
  // the big row with "database or disk is full" and rolls the whole transaction back; the
  // small row after it would then be kept on its own while the import failed.
  const int pages = std::stoi(testing::value(db(), "PRAGMA page_count"));
  // Four spare pages suffice for the small row. With pages of 4096 bytes, the 64 KiB cell alone
  // would need 16.
  testing::run(db(), "PRAGMA max_page_count = " + std::to_string(pages + 4));
  const std::string text = "hostname,managementIp,vendor\n"
                           "r2,10.0.0.2,Acme\n"
                           "r3,10.0.0.3," + std::string(64 * 1024, 'x') + "\n"
                           "r4,10.0.0.4,Acme\n";
  const Result<InventoryCsvImportResult> result = import_devices_csv(db(), text);
  ASSERT_FALSE(result.ok());
  // The full disk ends the transaction, so the import returns the database's text instead of
  // counting r3 as skipped, and r4 is not tried.
  EXPECT_EQ(result.error(), "Inventory database error: database or disk is full");
  EXPECT_FALSE(db().in_transaction());
  // The first row had been accepted before the failure, so a count of 0 shows that it was undone
  // with the rest.
  EXPECT_EQ(device_count(db()), "0");
  // The rollback covers every table the transaction wrote to, so no credential marked as imported
  // may remain either.
  EXPECT_EQ(testing::value(db(), "SELECT count(*) FROM credentials WHERE source = 'import'"), "0");
}

TEST_F(DeviceCsvImport, RollsBackAndReportsACommitThatFails) {
  // Another connection in the middle of a read keeps the file from being written at commit.
  auto reader = SqliteConnection::open(dir().database_file().string(), kInventoryOpenFlags);
  ASSERT_TRUE(reader.ok()) << reader.error();
  // A plain BEGIN takes no lock in SQLite. The count that follows is the first read, and it takes
  // the shared lock that is held until the COMMIT at the end.
  testing::run(*reader, "BEGIN");
  EXPECT_EQ(device_count(*reader), "0");
  // Without a timeout of 0 the commit could wait for the reader, which this same thread ends only
  // after the import has returned.
  ASSERT_TRUE(db().set_busy_timeout(0).ok());

  // In rollback journal mode BEGIN IMMEDIATE and the row's insert can go ahead beside a reader;
  // only the commit needs the file to itself, so that is the step that fails.
  const Result<InventoryCsvImportResult> result =
      import_devices_csv(db(), "hostname,managementIp\nr2,10.0.0.2\n");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "Inventory database error: database is locked");
  // A busy COMMIT leaves the transaction open, so this holds only because the import then sends a
  // ROLLBACK.
  EXPECT_FALSE(db().in_transaction());

  testing::run(*reader, "COMMIT");
  EXPECT_EQ(device_count(db()), "0");
}

}  // namespace
}  // namespace halvion
