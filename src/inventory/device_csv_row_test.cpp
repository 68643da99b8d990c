/*
 * Tests the steps that lead from a CSV header and record to a PreparedDeviceRow, from the smallest
 * up. Header names, the column index, port cells and protocols are checked alone first; the row
 * tests then combine them through prepare_csv_device_row. Most inputs sit in tables of cases, and
 * the input or expected text is printed on failure to tell which case it was.
 */
#include "inventory/device_csv_row.h"

#include <gtest/gtest.h>

#include <string>

#include "inventory/connection_protocol.h"
#include "inventory/csv_header_index.h"
#include "inventory/testing/device_row_with_defaults.h"

namespace halvion {
namespace {

TEST(CsvHeaderTest, NormalizesSpellingsOfOneName) {
  struct Case {
    std::string header;
    std::string normalized;
  };
  // The first six spellings show why lookups can use one lower-case name without separators:
  // people's variants all end up there. Only blanks, dashes and underscores are dropped, so
  // "host.name" stays a different column from "hostname".
  const Case cases[] = {
      {"Management IP", "managementip"},
      {"management_ip", "managementip"},
      {"MANAGEMENT-IP", "managementip"},
      {"managementIp", "managementip"},
      {"Credential Id", "credentialid"},
      {"Host Name", "hostname"},
      {" -_Host\xC2\xA0\tName_- ", "hostname"},   // blanks, dashes and underscores anywhere
      {"H\xC3\x94TE", "h\xC3\xB4te"},             // non-ASCII letters take their lower case
      {"\xE2\x84\xAAind", "kind"},                // the Kelvin sign lower-cases to 'k'
      {"host.name", "host.name"},                 // other punctuation stays
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalize_csv_header(c.header), c.normalized) << c.header;
  }
}

TEST(CsvHeaderTest, IndexKeepsTheLaterOfTwoColumnsWithOneName) {
  const CsvHeaderIndex index = build_csv_header_index({"hostname", "Vendor", "Host-Name", "ip"});
  // "Host-Name" in column 2 normalizes to the same key as column 0 and replaces its position,
  // leaving three entries for four columns.
  EXPECT_EQ(index, (CsvHeaderIndex{{"hostname", 2}, {"vendor", 1}, {"ip", 3}}));

  // One cell fewer than the header has columns, so the index points "ip" at position 3, past the
  // end of the record. Such a lookup must give an empty text, not read beyond the cells.
  const CsvRecord record = {"first", "  Acme  ", "second"};
  EXPECT_EQ(csv_import_field(record, index, "hostname"), "second");
  // Blanks around a cell are removed on lookup; the index and the record itself stay as they were.
  EXPECT_EQ(csv_import_field(record, index, "vendor"), "Acme");
  EXPECT_EQ(csv_import_field(record, index, "ip"), "");        // the record has no such cell
  EXPECT_EQ(csv_import_field(record, index, "model"), "");     // the file has no such column
  EXPECT_EQ(csv_import_field_or_default(record, index, "model", "-"), "-");
  EXPECT_EQ(csv_import_field_or_default(record, index, "vendor", "Unknown"), "Acme");
}

TEST(CsvPortCellTest, AcceptsDecimalPortsOnly) {
  struct Case {
    std::string cell;
    int port;  // 0 when refused
    std::string error;
  };
  // The long run of zeros shows that the value is limited, not the number of digits: it stays 0
  // until the 8 and ends as 80. The twenty nines are refused at the fifth, when the value reaches
  // 99999, long before it could overflow. Refusals quote the whole cell, with any sign. "+000" is
  // a valid number, so it gets the message about zero and not the one about digits.
  const Case cases[] = {
      {"22", 22, ""},
      {"022", 22, ""},
      {"+22", 22, ""},
      {"65535", 65535, ""},
      {"000000000000000080", 80, ""},
      {"22.0", 0, "Connection port must be a number: 22.0"},
      {"-22", 0, "Connection port must be a number: -22"},
      {"70000", 0, "Connection port must be a number: 70000"},
      {"65536", 0, "Connection port must be a number: 65536"},
      {"99999999999999999999", 0, "Connection port must be a number: 99999999999999999999"},
      {"+", 0, "Connection port must be a number: +"},
      {"++22", 0, "Connection port must be a number: ++22"},
      {"2 2", 0, "Connection port must be a number: 2 2"},
      {"0x16", 0, "Connection port must be a number: 0x16"},
      {"\xD9\xA2\xD9\xA2", 0, "Connection port must be a number: \xD9\xA2\xD9\xA2"},  // Arabic-Indic digits
      {"0", 0, "Connection port must be greater than zero."},
      {"+000", 0, "Connection port must be greater than zero."},
  };
  for (const Case& c : cases) {
    const Result<std::uint16_t> port = parse_csv_port_cell(c.cell);
    if (c.error.empty()) {
      ASSERT_TRUE(port.ok()) << c.cell << ": " << port.error();
      EXPECT_EQ(*port, c.port) << c.cell;
    } else {
      EXPECT_EQ(port.error(), c.error) << c.cell;
    }
  }
}

// A blank text means ssh, and letter case and outer blanks do not matter. Anything else must match
// a whole name, so "ssh2" is refused although it begins with one.
TEST(ConnectionProtocolTest, NormalizesOrRefuses) {
  EXPECT_EQ(*normalize_connection_protocol(""), "ssh");
  EXPECT_EQ(*normalize_connection_protocol("  "), "ssh");
  EXPECT_EQ(*normalize_connection_protocol(" TELNET "), "telnet");
  EXPECT_EQ(*normalize_connection_protocol("Ssh"), "ssh");
  EXPECT_EQ(normalize_connection_protocol("rlogin").error(),
            "Connection protocol must be ssh or telnet.");
  EXPECT_EQ(normalize_connection_protocol("ssh2").error(),
            "Connection protocol must be ssh or telnet.");
}

// The 15 columns in the order the export writes them, so the row tests also cover a file that was
// exported and read back. Tests below rely on positions: hostname is at 1 and managementIp at 2.
const CsvRecord kFullHeader = {"id",     "hostname", "managementIp", "connectionProtocol",
                               "connectionPort", "vendor", "model", "role", "location", "os",
                               "uptime", "status", "group", "credentialId", "tags"};

TEST(CsvDeviceRowTest, TakesEveryColumnAsRead) {
  const CsvHeaderIndex index = build_csv_header_index(kFullHeader);
  // Two cells change on the way: "Telnet" is lower-cased, and " 2323 " loses its blanks before it
  // is parsed. The tags keep their inner blank and their empty piece, because splitting them is
  // not the importer's work.
  const CsvRecord record = {"r1-id", "r1", "10.0.0.1", "Telnet", " 2323 ", "Acme", "X1",
                            "pe", "Lab", "IOS", "3d", "offline", "Core", "lab-nokia",
                            "a, b,,c"};
  PreparedDeviceRow expected;
  expected.id = "r1-id";
  expected.hostname = "r1";
  expected.management_ip = "10.0.0.1";
  expected.connection_protocol = "telnet";
  expected.connection_port = 2323;
  expected.vendor = "Acme";
  expected.model = "X1";
  expected.role = "pe";
  expected.location = "Lab";
  expected.os = "IOS";
  expected.uptime = "3d";
  expected.status = "offline";
  expected.group = "Core";
  expected.credential_id = "lab-nokia";
  expected.tags = "a, b,,c";
  const Result<PreparedDeviceRow> row = prepare_csv_device_row(record, index);
  ASSERT_TRUE(row.ok()) << row.error();
  EXPECT_EQ(*row, expected);
}

TEST(CsvDeviceRowTest, GivesEmptyAndMissingCellsTheImportDefaults) {
  // One expected row serves both the narrow and the wide file below, which proves that a missing
  // column and a blank cell are treated alike.
  const PreparedDeviceRow expected =
      testing::device_row_with_defaults("r1", "10.0.0.1", "Imported");

  // Only the two required columns, spelled the way people write them.
  const Result<PreparedDeviceRow> narrow =
      prepare_csv_device_row({"r1", "10.0.0.1"}, build_csv_header_index({"Host Name", "Management_IP"}));
  ASSERT_TRUE(narrow.ok()) << narrow.error();
  EXPECT_EQ(*narrow, expected);

  // Every column present, every optional cell blank.
  CsvRecord blank(kFullHeader.size(), "  ");
  blank[1] = "r1";
  blank[2] = "10.0.0.1";
  const Result<PreparedDeviceRow> wide = prepare_csv_device_row(blank, build_csv_header_index(kFullHeader));
  ASSERT_TRUE(wide.ok()) << wide.error();
  EXPECT_EQ(*wide, expected);

  // Telnet without a port gets 23.
  const Result<PreparedDeviceRow> telnet = prepare_csv_device_row(
      {"r1", "10.0.0.1", "TELNET", ""},
      build_csv_header_index({"hostname", "managementip", "connectionProtocol", "connectionPort"}));
  ASSERT_TRUE(telnet.ok()) << telnet.error();
  EXPECT_EQ(telnet->connection_protocol, "telnet");
  EXPECT_EQ(telnet->connection_port, 23);
}

TEST(CsvDeviceRowTest, SaysWhyARowIsSkippedFirstProblemFirst) {
  const CsvHeaderIndex index =
      build_csv_header_index({"hostname", "managementIp", "connectionProtocol", "connectionPort"});
  struct Case {
    CsvRecord record;
    std::string error;
  };
  // The first four records each have a further fault behind the one reported, apart from the
  // second, so a change in the order of checks would show up as a different text. The first has
  // all four cells wrong and still names only the hostname. In the last, " 0 " is trimmed to "0"
  // and so counts as a number that is too small.
  const Case cases[] = {
      {{"", "", "rlogin", "x"}, "missing hostname."},
      {{" \t", "10.0.0.1", "ssh", "22"}, "missing hostname."},
      {{"r1", " ", "rlogin", "x"}, "missing management IP."},
      {{"r1", "10.0.0.1", "rlogin", "x"}, "Connection protocol must be ssh or telnet."},
      {{"r1", "10.0.0.1", "ssh", "22.0"}, "Connection port must be a number: 22.0"},
      {{"r1", "10.0.0.1", "ssh", " 0 "}, "Connection port must be greater than zero."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prepare_csv_device_row(c.record, index).error(), c.error) << c.error;
  }
}

}  // namespace
}  // namespace halvion
