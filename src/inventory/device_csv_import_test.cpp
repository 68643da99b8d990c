#include "inventory/device_csv_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inventory/device_csv_test_target.h"

namespace halvion {
namespace {

using ::testing::ElementsAre;

TEST(DeviceCsvImportTest, MissingRequiredHeaderFailsBeforeAnythingIsWritten) {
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
  };
  for (const Case& c : cases) {
    MemoryImportTarget target;
    EXPECT_EQ(run_device_csv_import(c.text, target).error(), c.error) << c.text;
    EXPECT_FALSE(target.began) << c.text;
  }
}

TEST(DeviceCsvImportTest, ImportsAFileWrittenByASpreadsheet) {
  const std::string text =
      "\xEF\xBB\xBF" "Host Name,Management IP,Connection Protocol,Connection Port,Vendor,Tags,Notes\r\n"
      "core-1,10.0.0.1,SSH,22,\"Acme, Inc.\",\"core,pe\",\"first line\r\nsecond line\"\r\n"
      "\"edge \"\"west\"\"\",10.0.0.2,telnet,,Acme,,\r\n";
  MemoryImportTarget target;
  const Result<CsvImportSummary> summary = run_device_csv_import(text, target);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(summary->inserted, 2u);
  EXPECT_EQ(summary->updated, 0u);
  EXPECT_EQ(summary->skipped, 0u);
  EXPECT_TRUE(summary->errors.empty());
  EXPECT_TRUE(target.committed);

  ASSERT_EQ(target.rows.size(), 2u);
  EXPECT_EQ(target.rows[0].hostname, "core-1");
  EXPECT_EQ(target.rows[0].connection_protocol, "ssh");
  EXPECT_EQ(target.rows[0].vendor, "Acme, Inc.");
  EXPECT_EQ(target.rows[0].tags, "core,pe");
  EXPECT_EQ(target.rows[0].group, "Imported");
  EXPECT_EQ(target.rows[1].hostname, "edge \"west\"");
  EXPECT_EQ(target.rows[1].connection_protocol, "telnet");
  EXPECT_EQ(target.rows[1].connection_port, 23);
  EXPECT_EQ(target.rows[1].tags, "");
}

TEST(DeviceCsvImportTest, SkipsEachBadRowWithItsNumberAndReason) {
  const std::string text =
      "hostname,managementIp,connectionProtocol,connectionPort\n"
      "good-1,10.0.0.1,,\n"                 // row 2
      "short,10.0.0.2\n"                    // row 3: the reader refuses it
      ",10.0.0.3,,\n"                       // row 4
      "no-ip,,,\n"                          // row 5
      "r6,10.0.0.6,rlogin,\n"               // row 6
      "r7,10.0.0.7,ssh,22.0\n"              // row 7
      "r8,10.0.0.8,ssh,-22\n"               // row 8
      "r9,10.0.0.9,ssh,70000\n"             // row 9
      "r10,10.0.0.10,ssh,0\n"               // row 10
      "\n"                                  // an empty line is no row
      "taken,10.0.0.11,ssh,22\n"            // row 11: the database refuses it
      "good-1,10.0.0.12,,\n";               // row 12: updates row 2's device
  MemoryImportTarget target;
  target.refused_hostnames["taken"] =
      "Inventory database error: UNIQUE constraint failed: devices.id";
  const Result<CsvImportSummary> summary = run_device_csv_import(text, target);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(summary->inserted, 1u);
  EXPECT_EQ(summary->updated, 1u);
  EXPECT_EQ(summary->skipped, 9u);
  EXPECT_THAT(summary->errors,
              ElementsAre("Row 3 skipped: CSV error: record 3 (line: 3, byte: 74): found record "
                          "with 2 fields, but the previous record has 4 fields",
                          "Row 4 skipped: missing hostname.",
                          "Row 5 skipped: missing management IP.",
                          "Row 6 skipped: Connection protocol must be ssh or telnet.",
                          "Row 7 skipped: Connection port must be a number: 22.0",
                          "Row 8 skipped: Connection port must be a number: -22",
                          "Row 9 skipped: Connection port must be a number: 70000",
                          "Row 10 skipped: Connection port must be greater than zero.",
                          "Row 11 skipped: Inventory database error: UNIQUE constraint failed: "
                          "devices.id"));
  EXPECT_TRUE(target.committed);
}

TEST(DeviceCsvImportTest, KeepsTheFirstTenMessagesAndCountsEverySkippedRow) {
  std::string text = "hostname,managementIp\n";
  // Rows 2 to 31: every odd row is good, every even row lacks its address.
  for (int row = 2; row <= 31; ++row) {
    text += "r" + std::to_string(row) + "," + (row % 2 == 1 ? "10.0.0.1" : "") + "\n";
  }
  MemoryImportTarget target;
  const Result<CsvImportSummary> summary = run_device_csv_import(text, target);
  ASSERT_TRUE(summary.ok()) << summary.error();
  EXPECT_EQ(summary->inserted, 15u);
  EXPECT_EQ(summary->skipped, 15u);
  EXPECT_THAT(summary->errors,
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
}

TEST(DeviceCsvImportTest, StopsWhenTheDatabaseEndsTheTransactionByItself) {
  const std::string text = "hostname,managementIp\nr1,10.0.0.1\nfull,10.0.0.2\nr3,10.0.0.3\n";
  MemoryImportTarget target;
  target.refused_hostnames["full"] = "Inventory database error: database or disk is full";
  target.ends_transaction_on_refusal = true;
  EXPECT_EQ(run_device_csv_import(text, target).error(),
            "Inventory database error: database or disk is full");
  // Nothing after the lost transaction is attempted, and nothing is committed.
  EXPECT_EQ(target.attempts, 2);
  EXPECT_FALSE(target.committed);
}

TEST(DeviceCsvImportTest, FailsWithTheDatabaseTextWhenBeginOrCommitFails) {
  const std::string text = "hostname,managementIp\nr1,10.0.0.1\n";
  {
    MemoryImportTarget target;
    target.begin_error = "Inventory database error: database is locked";
    EXPECT_EQ(run_device_csv_import(text, target).error(), "Inventory database error: database is locked");
    EXPECT_EQ(target.attempts, 0);
  }
  {
    MemoryImportTarget target;
    target.commit_error = "Inventory database error: disk I/O error";
    EXPECT_EQ(run_device_csv_import(text, target).error(), "Inventory database error: disk I/O error");
    EXPECT_FALSE(target.committed);
  }
}

}  // namespace
}  // namespace halvion
