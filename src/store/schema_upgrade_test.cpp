/*
 * Runs the inventory set-up against real database files in temporary directories and checks the
 * layout, the rows and the number of commits it leaves. Most tests build a file, change it over
 * one connection and let that connection close, then open the file again through
 * open_inventory_database, where the set-up runs. The inner braces therefore carry meaning: they
 * end a connection before the next open or before the file is measured. The file's change counter
 * tells a set-up that wrote once from an open that only read. The last two tests call
 * add_column_if_missing directly.
 */
#include "store/schema_upgrade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/inventory_database.h"
#include "store/testing/file_change_counter.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"

namespace halvion {
namespace {

using testing::file_change_counter;
using testing::rows;
using testing::run;
using testing::TempAppDir;
using testing::value;

// A database as an older release left it: tables without the columns added since, the
// legacy Work Session statuses, and several Active Work Sessions at once.
constexpr char kOldLayout[] = R"sql(
CREATE TABLE credentials (
  id TEXT PRIMARY KEY, label TEXT NOT NULL, auth_type TEXT NOT NULL, secret_ref TEXT NOT NULL,
  source TEXT NOT NULL, created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE devices (
  id TEXT PRIMARY KEY, hostname TEXT NOT NULL, management_ip TEXT NOT NULL,
  vendor TEXT NOT NULL, model TEXT NOT NULL, role TEXT NOT NULL, location TEXT NOT NULL,
  os TEXT NOT NULL, uptime TEXT NOT NULL, status TEXT NOT NULL, device_group TEXT NOT NULL,
  credential_id TEXT, favorite INTEGER NOT NULL DEFAULT 0, recent INTEGER NOT NULL DEFAULT 0,
  tags TEXT NOT NULL DEFAULT '', bgp_value TEXT NOT NULL DEFAULT '-',
  bgp_status TEXT NOT NULL DEFAULT 'not connected', isis_value TEXT NOT NULL DEFAULT '-',
  isis_status TEXT NOT NULL DEFAULT 'not connected', cpu TEXT NOT NULL DEFAULT '-',
  memory TEXT NOT NULL DEFAULT '-', created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (credential_id) REFERENCES credentials(id));
CREATE TABLE session_history_sessions (
  id TEXT PRIMARY KEY, device_id TEXT NOT NULL, hostname TEXT NOT NULL,
  management_ip TEXT NOT NULL, vendor TEXT NOT NULL, role TEXT NOT NULL, location TEXT NOT NULL,
  started_at TEXT NOT NULL, ended_at TEXT, status TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE session_history_commands (
  session_id TEXT NOT NULL, command_index INTEGER NOT NULL, command TEXT NOT NULL,
  timestamp TEXT NOT NULL, ended_at TEXT, output TEXT NOT NULL DEFAULT '',
  output_bytes INTEGER NOT NULL DEFAULT 0, output_truncated INTEGER NOT NULL DEFAULT 0,
  output_lines INTEGER NOT NULL DEFAULT 0, has_output INTEGER NOT NULL DEFAULT 0,
  has_error INTEGER NOT NULL DEFAULT 0, has_warning INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (session_id, command_index),
  FOREIGN KEY (session_id) REFERENCES session_history_sessions(id) ON DELETE CASCADE);
CREATE TABLE work_sessions (
  id TEXT PRIMARY KEY, session_type TEXT NOT NULL, reference TEXT NOT NULL,
  customer TEXT NOT NULL DEFAULT '', circuit_service TEXT NOT NULL DEFAULT '',
  product TEXT NOT NULL DEFAULT '', objective TEXT NOT NULL DEFAULT '',
  engineer TEXT NOT NULL DEFAULT '', status TEXT NOT NULL,
  started_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, paused_at TEXT, ended_at TEXT,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE operational_timeline_events (
  id TEXT PRIMARY KEY, work_session_id TEXT, event_type TEXT NOT NULL, device_id TEXT,
  hostname TEXT, management_ip TEXT, terminal_session_id TEXT, session_history_id TEXT,
  command TEXT, summary TEXT NOT NULL DEFAULT '', occurred_at TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (work_session_id) REFERENCES work_sessions(id) ON DELETE SET NULL);

INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, os, uptime,
                     status, device_group)
  VALUES ('r1', 'core-1', '10.0.0.1', 'v', 'm', 'core', 'lab', 'os', '1d', 'up', 'core'),
         ('r2', 'edge-1', '10.0.0.2', 'v', 'm', 'edge', 'lab', 'os', '1d', 'up', 'edge');
INSERT INTO session_history_sessions (id, device_id, hostname, management_ip, vendor, role,
                                      location, started_at, status)
  VALUES ('h1', 'r1', 'core-1', '10.0.0.1', 'v', 'core', 'lab', '2024-01-01T00:00:00.000Z', 'ended');
INSERT INTO session_history_commands (session_id, command_index, command, timestamp)
  VALUES ('h1', 0, 'show version', '2024-01-01T00:00:01.000Z');
-- The instant index is built over a time text of "now" as over any other.
INSERT INTO operational_timeline_events (id, event_type, summary, occurred_at)
  VALUES ('tl-1', 'note_added', 'noted', 'now'), ('tl-2', 'note_added', 'noted', '2024-01-01 00:00:00');

INSERT INTO work_sessions (id, session_type, reference, status, started_at, paused_at, ended_at,
                           created_at, updated_at) VALUES
  ('ws-open', 'Change', 'CHG-1', 'Open', '2024-01-05 09:00:00', NULL, NULL,
   '2024-01-05 09:00:00', '2024-01-05 10:00:00'),
  ('ws-canceled', 'Audit', 'AUD-1', 'Canceled', '2024-01-02 09:00:00', NULL, NULL,
   '2024-01-02 09:00:00', '2024-01-02 11:00:00'),
  ('ws-cancelled', 'Audit', 'AUD-2', 'Cancelled', '2024-01-03 09:00:00', NULL,
   '2024-01-03 12:00:00', '2024-01-03 09:00:00', '2024-01-03 13:00:00'),
  ('ws-a-old', 'Review', 'REV-1', 'Active', '2024-02-01 09:00:00', '2024-02-01 09:30:00', NULL,
   '2024-02-01 09:00:00', '2024-02-01 10:00:00'),
  ('ws-a-tie-early', 'Review', 'REV-2', 'Active', '2024-03-01 09:00:00', NULL, NULL,
   '2024-03-01 09:00:00', '2024-03-01 10:00:00'),
  ('ws-a-tie-late', 'Review', 'REV-3', 'Active', '2024-03-01 09:00:00', NULL, NULL,
   '2024-03-01 09:00:05', '2024-03-01 10:00:05'),
  ('ws-done', 'Review', 'REV-4', 'Completed', '2024-04-01 09:00:00', NULL, '2024-04-01 12:00:00',
   '2024-04-01 09:00:00', '2024-04-01 12:00:00');
)sql";

// Binary mode keeps the bytes as they are on disk; text mode on Windows would translate line ends
// and could stop early at a control character.
std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each column of each table as (name, type, not null, default, key position), in name order:
// an upgraded table must hold the same columns as a new one, wherever they stand.
std::vector<std::string> layout(SqliteConnection& connection) {
  // Every fact becomes one line of text, so a single comparison of two vectors covers tables,
  // columns, foreign keys and indexes, and a failure prints the lines that differ. The hostname
  // column of devices, for example, gives "devices:hostname|TEXT|1|NULL|0": required, without a
  // default, not part of the key.
  std::vector<std::string> all;
  for (const auto& table : rows(connection, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    // The name is quoted because NOTNULL is an operator in SQLite's grammar. Sorting by name is
    // what lets a column appended by ALTER TABLE match the same column declared in the middle of a
    // new table.
    for (const auto& column :
         rows(connection, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" + table +
                              "') ORDER BY name")) {
      all.push_back(table + ":" + column);
    }
    // The words table, from and to are SQL keywords and would be syntax errors without the quotes.
    // A key reads like "session_history_commands references
    // session_history_sessions|session_id|id|CASCADE", so a changed delete action shows as a
    // difference too.
    for (const auto& key : rows(connection, "SELECT \"table\", \"from\", \"to\", on_delete FROM "
                                            "pragma_foreign_key_list('" + table + "')")) {
      all.push_back(table + " references " + key);
    }
  }
  // The stored text of the CREATE INDEX is compared as well, so an index of the right name over
  // other columns counts as different. The automatic indexes behind primary keys have no text and
  // read NULL.
  for (const auto& index : rows(connection, "SELECT name, tbl_name, sql FROM sqlite_master "
                                            "WHERE type = 'index' ORDER BY name")) {
    all.push_back(index);
  }
  return all;
}

// GoogleTest builds a new fixture object for each test, so dir_ never carries a file from one test
// to the next. Tests that loop over cases need the same separation within one test and create a
// TempAppDir per case.
class SchemaUpgrade : public ::testing::Test {
 protected:
  // Opens the file with SqliteConnection::open rather than open_inventory_database, so only the
  // given SQL runs and the file gets no set-up stamp. That is also why the data directory has to
  // be made here. The connection closes on return, leaving the test to open the file afresh. A
  // failed ASSERT ends this helper only, not the test that called it.
  void create_old_database(const char* sql) {
    std::filesystem::create_directories(dir_.data_dir());
    auto connection = SqliteConnection::open(dir_.database_file().string(), kInventoryOpenFlags);
    ASSERT_TRUE(connection.ok()) << connection.error();
    run(*connection, sql);
  }
  // Opens the file the way the program does, set-up included, and hands the connection to the
  // caller, whose scope then decides when it closes. ASSERT macros need a function returning void,
  // so a failure is recorded with EXPECT.
  SqliteConnection open() {
    auto connection = open_inventory_database(dir_);
    EXPECT_TRUE(connection.ok()) << connection.error();
    return std::move(connection).value();
  }

  TempAppDir dir_;
};

TEST_F(SchemaUpgrade, BringsAnOldLayoutToTheCurrentOne) {
  create_old_database(kOldLayout);
  SqliteConnection upgraded = open();

  TempAppDir fresh_dir;
  auto fresh = open_inventory_database(fresh_dir);
  ASSERT_TRUE(fresh.ok()) << fresh.error();
  // The expected layout comes from a database the set-up made from nothing, not from a list kept
  // here, so a column or index added to only one of the two routes fails this line.
  EXPECT_EQ(layout(upgraded), layout(*fresh));

  // Added columns come last, and old devices read the defaults.
  const auto device_columns = rows(upgraded, "SELECT name FROM pragma_table_info('devices')");
  EXPECT_EQ(std::vector<std::string>(device_columns.end() - 2, device_columns.end()),
            (std::vector<std::string>{"connection_protocol", "connection_port"}));
  EXPECT_EQ(rows(upgraded, "SELECT id, connection_protocol, connection_port FROM devices ORDER BY id"),
            (std::vector<std::string>{"r1|ssh|22", "r2|ssh|22"}));
  // The expected row reads as the command, then two empty texts for raw_input and parser_version,
  // then NULL for work_session_id: an old command belongs to no Work Session, which is not the
  // same as an empty id.
  EXPECT_EQ(rows(upgraded, "SELECT command, raw_input, parser_version, work_session_id "
                           "FROM session_history_commands"),
            (std::vector<std::string>{"show version|||NULL"}));
}

TEST_F(SchemaUpgrade, MigratesLegacyStatusesAndKeepsOneActiveWorkSession) {
  create_old_database(kOldLayout);
  SqliteConnection connection = open();
  // Four rows compete once Open has become Active: ws-open, ws-a-old and the two ties. The ties
  // share the latest start, 2024-03-01 09:00:00, and created_at decides for ws-a-tie-late,
  // 09:00:05 against 09:00:00. A loser keeps a pause time it already has, as ws-a-old does with
  // 09:30, and otherwise takes its updated_at. No row's updated_at moves, so the migration does
  // not look like an edit by the user.
  EXPECT_EQ(rows(connection, "SELECT id, status, active_started_at, paused_at, archived_at, updated_at "
                             "FROM work_sessions ORDER BY id"),
            (std::vector<std::string>{
                // The latest start wins; on a tie, the later creation.
                "ws-a-old|Paused|2024-02-01 09:00:00|2024-02-01 09:30:00|NULL|2024-02-01 10:00:00",
                "ws-a-tie-early|Paused|2024-03-01 09:00:00|2024-03-01 10:00:00|NULL|2024-03-01 10:00:00",
                "ws-a-tie-late|Active|2024-03-01 09:00:00|NULL|NULL|2024-03-01 10:00:05",
                // Archived at the end time, else at the last update.
                "ws-canceled|Archived|NULL|NULL|2024-01-02 11:00:00|2024-01-02 11:00:00",
                "ws-cancelled|Archived|NULL|NULL|2024-01-03 12:00:00|2024-01-03 13:00:00",
                "ws-done|Completed|NULL|NULL|NULL|2024-04-01 12:00:00",
                // Open became Active with its start time, then lost to the newer Active ones.
                "ws-open|Paused|2024-01-05 09:00:00|2024-01-05 10:00:00|NULL|2024-01-05 10:00:00",
            }));
  // Seven is every row of the old table. The new column starts at zero even for ws-done, whose
  // three hours between start and end are not turned into a duration.
  EXPECT_EQ(value(connection, "SELECT COUNT(*) FROM work_sessions WHERE active_duration_seconds = 0"), "7");
}

// The set-up runs as one transaction, and the stamp it leaves makes the next open read it
// and write nothing: the file's change counter and its bytes stay as they were.
TEST_F(SchemaUpgrade, UpgradesAnOlderFileOnceAndTheNextOpenWritesNothing) {
  create_old_database(kOldLayout);
  // Read after the connection that built the file has closed, so the commits that made the old
  // layout are already counted and only the set-up can add to the number.
  const std::uint32_t before = file_change_counter(dir_.database_file());
  {
    SqliteConnection upgraded = open();
    EXPECT_EQ(value(upgraded, "SELECT COUNT(*) FROM pragma_table_info('devices') "
                              "WHERE name = 'connection_port'"), "1");
  }
  // SQLite raises this counter when a transaction that changed the file commits. Exactly one more
  // therefore means that the added columns, mended rows, indexes and stamp were committed
  // together; a step committed on its own would make it at least two.
  EXPECT_EQ(file_change_counter(dir_.database_file()), before + 1);
  const std::string upgraded_bytes = file_bytes(dir_.database_file());
  for (int i = 0; i < 2; ++i) {
    SqliteConnection again = open();
    // SQLite keeps this setting per connection and not in the file. An open that finds the stamp
    // current and skips the set-up must still switch it on, or foreign keys would go unchecked
    // from the second open on.
    EXPECT_EQ(value(again, "PRAGMA foreign_keys"), "1");
  }
  EXPECT_EQ(file_change_counter(dir_.database_file()), before + 1);
  // The counter shows commits alone; comparing the whole file also catches a write that left the
  // counter as it was.
  EXPECT_EQ(file_bytes(dir_.database_file()), upgraded_bytes);
}

// A current file that another release stamped, or whose layout another program changed, is
// set up again, once: its back-fills run (devices written meanwhile without a usable protocol
// or port read "ssh" and 22), what is missing comes back, and the open after writes nothing.
TEST_F(SchemaUpgrade, SetsUpAgainOnceAFileOfAnotherReleaseOrChangedByAnotherProgram) {
  // An empty change stands for one that can only be worked out from the file's own stamp. The loop
  // fills it in, which is why change is a std::string and the cases are not const.
  struct Case {
    const char* name;
    std::string change;
  } cases[] = {
      {"stamped by a release that kept no stamp", "PRAGMA user_version = 0"},
      // The same cookie under the next set-up version (bits 24 and up).
      {"stamped by a newer release", ""},
      {"an index dropped by another program", "DROP INDEX idx_work_sessions_type"},
      {"a column added by another program", "ALTER TABLE devices ADD COLUMN notes TEXT"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempAppDir dir;
    {
      auto connection = open_inventory_database(dir);
      ASSERT_TRUE(connection.ok()) << connection.error();
      // The first two rows carry a blank or an empty protocol and a port of 0 or below, and both
      // are expected back as "ssh" and 22. The telnet row is the control: its values are usable,
      // so a back-fill that touched every row would show here.
      run(*connection, R"sql(
        INSERT INTO devices (id, hostname, management_ip, connection_protocol, connection_port,
                             vendor, model, role, location, os, uptime, status, device_group) VALUES
          ('blank', 'a', '10.0.0.1', '   ', 0, 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g'),
          ('empty', 'b', '10.0.0.2', '', -5, 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g'),
          ('telnet', 'c', '10.0.0.3', 'telnet', 23, 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g');
      )sql");
      if (c.change.empty()) {
        // Adding 1 << 24, which is 16777216, raises the part from bit 24 up by one and leaves the
        // lower 24 bits alone: 0x01abcdef would become 0x02abcdef. Only the version then differs,
        // so the case cannot pass merely because the layout part no longer matches.
        const long long stamp = std::stoll(value(*connection, "PRAGMA user_version"));
        c.change = "PRAGMA user_version = " + std::to_string(stamp + (1LL << 24));
      }
      run(*connection, c.change);
    }
    const std::uint32_t before = file_change_counter(dir.database_file());
    {
      auto connection = open_inventory_database(dir);
      ASSERT_TRUE(connection.ok()) << connection.error();
      EXPECT_EQ(rows(*connection, "SELECT id, connection_protocol, connection_port FROM devices ORDER BY id"),
                (std::vector<std::string>{"blank|ssh|22", "empty|ssh|22", "telnet|telnet|23"}));
      // Checked in every case, though only one drops the index: there it must come back, and in
      // the others a repeated set-up must leave it in place.
      EXPECT_EQ(value(*connection, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_work_sessions_type'"), "1");
    }
    EXPECT_EQ(file_change_counter(dir.database_file()), before + 1);
    // The returned connection is a temporary that is destroyed at the end of this statement, so
    // the file is closed again before the counter is read.
    ASSERT_TRUE(open_inventory_database(dir).ok());
    EXPECT_EQ(file_change_counter(dir.database_file()), before + 1);
  }
}

// Rows that another program (an older release, a database tool) left in a file whose stamp is
// current, each on its own: the next open mends them in one write, and the open after writes
// nothing.
TEST_F(SchemaUpgrade, MendsRowsAnotherProgramLeftInACurrentFile) {
  // The probe reads the table after the next open, and mended holds all the rows expected from it,
  // so a row too many fails as well as a wrong value. Of the two Active sessions, ws-b started
  // later, at 10:00, and stays Active; ws-a is paused at its own last update, 09:30.
  struct Case {
    const char* name;
    const char* change;
    const char* probe;
    std::vector<std::string> mended;
  } cases[] = {
      {"a device with a blank protocol and port 0",
       "INSERT INTO devices (id, hostname, management_ip, connection_protocol, connection_port, "
       "vendor, model, role, location, os, uptime, status, device_group) VALUES "
       "('r9', 'r9', '10.0.0.9', '  ', 0, 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g')",
       "SELECT id, connection_protocol, connection_port FROM devices", {"r9|ssh|22"}},
      {"the built-in credential deleted", "DELETE FROM credentials WHERE id = 'ask-at-connect'",
       "SELECT id, label FROM credentials", {"ask-at-connect|Ask at connect"}},
      {"two Active Work Sessions",
       "INSERT INTO work_sessions (id, session_type, reference, status, started_at, "
       "active_started_at, updated_at) VALUES "
       "('ws-a', 'Audit', 'A', 'Active', '2024-01-01 09:00:00', '2024-01-01 09:00:00', "
       "'2024-01-01 09:30:00'), "
       "('ws-b', 'Audit', 'B', 'Active', '2024-01-01 10:00:00', '2024-01-01 10:00:00', "
       "'2024-01-01 10:30:00')",
       "SELECT id, status, paused_at FROM work_sessions ORDER BY id",
       {"ws-a|Paused|2024-01-01 09:30:00", "ws-b|Active|NULL"}},
      {"a legacy status", "INSERT INTO work_sessions (id, session_type, reference, status, "
       "started_at) VALUES ('ws-c', 'Audit', 'C', 'Open', '2024-01-01 08:00:00')",
       "SELECT id, status, active_started_at FROM work_sessions",
       {"ws-c|Active|2024-01-01 08:00:00"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempAppDir dir;
    {
      auto connection = open_inventory_database(dir);
      ASSERT_TRUE(connection.ok()) << connection.error();
      // These changes touch rows and not the layout, so the stamp still matches at the next open.
      // The mending has to come from a look at the rows themselves; an open that relied on the
      // stamp alone would leave them as they are.
      run(*connection, c.change);
    }
    const std::uint32_t before = file_change_counter(dir.database_file());
    {
      auto connection = open_inventory_database(dir);
      ASSERT_TRUE(connection.ok()) << connection.error();
      EXPECT_EQ(rows(*connection, c.probe), c.mended);
    }
    // One commit for the whole repair. The second open below must find nothing left to mend, which
    // fails if a repair leaves its row still looking broken.
    EXPECT_EQ(file_change_counter(dir.database_file()), before + 1);
    ASSERT_TRUE(open_inventory_database(dir).ok());
    EXPECT_EQ(file_change_counter(dir.database_file()), before + 1);
  }
}

TEST_F(SchemaUpgrade, KeepsARelabelledBuiltinCredential) {
  {
    SqliteConnection connection = open();
    // The row stays under its id, so there is nothing to seed at the next open. Seeding that
    // replaced the row, or compared its label, would discard the user's wording.
    run(connection, "UPDATE credentials SET label = 'Prompt me' WHERE id = 'ask-at-connect'");
  }
  SqliteConnection connection = open();
  EXPECT_EQ(value(connection, "SELECT label FROM credentials WHERE id = 'ask-at-connect'"), "Prompt me");
}

// Two devices of an old file sharing a host name would fail the unique index on every open
// and lock the user out of the very commands that could repair them.
TEST_F(SchemaUpgrade, LeavesTheUniqueHostnameIndexOutWhileDuplicatesExist) {
  // Two names are equal and the third differs only in its capital letter, so the test also settles
  // which names count as duplicates. The table lacks the columns added since, so the rest of the
  // upgrade must go through although the unique index cannot be built.
  create_old_database(R"sql(
    CREATE TABLE devices (id TEXT PRIMARY KEY, hostname TEXT NOT NULL, management_ip TEXT NOT NULL,
      vendor TEXT NOT NULL, model TEXT NOT NULL, role TEXT NOT NULL, location TEXT NOT NULL,
      os TEXT NOT NULL, uptime TEXT NOT NULL, status TEXT NOT NULL, device_group TEXT NOT NULL,
      credential_id TEXT);
    INSERT INTO devices VALUES
      ('d1', 'core-1', '10.0.0.1', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g', NULL),
      ('d2', 'core-1', '10.0.0.2', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g', NULL),
      ('d3', 'Core-1', '10.0.0.3', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g', NULL);
  )sql");
  const char* kUnique = "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ux_devices_hostname'";
  {
    SqliteConnection connection = open();
    EXPECT_EQ(value(connection, kUnique), "0");
    // All other named indexes must exist even though the unique one is left out. SQLite's
    // automatic indexes are not counted, as they come with the keys of the tables. An index added
    // to the set-up changes this number.
    EXPECT_EQ(value(connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                "AND name NOT LIKE 'sqlite_autoindex%'"), "26");
    EXPECT_EQ(rows(connection, "SELECT id, hostname, connection_protocol FROM devices ORDER BY id"),
              (std::vector<std::string>{"d1|core-1|ssh", "d2|core-1|ssh", "d3|Core-1|ssh"}));
    // The marker is written within the set-up, so finding it shows that the duplicates did not
    // make the set-up fail and roll back.
    EXPECT_EQ(value(connection, "SELECT value FROM app_settings WHERE key = 'inventory_seeded'"), "1");
  }
  // While the duplicates stay, an open looks for them and writes nothing.
  const std::uint32_t before = file_change_counter(dir_.database_file());
  {
    SqliteConnection connection = open();
    EXPECT_EQ(value(connection, kUnique), "0");
    EXPECT_EQ(file_change_counter(dir_.database_file()), before);
    // Leaves core-1 and Core-1. The index appears at the next open, so names that differ in letter
    // case do not count as duplicates.
    run(connection, "DELETE FROM devices WHERE id = 'd2'");
  }
  SqliteConnection connection = open();
  EXPECT_EQ(value(connection, kUnique), "1");
  // The id d4 is new, so the primary key cannot be what refuses the row; the error names the
  // hostname column and shows that the late index is enforced.
  Status duplicate = connection.execute_batch(
      "INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, os, uptime, "
      "status, device_group) VALUES ('d4', 'core-1', 'x', 'v', 'm', 'r', 'l', 'o', 'u', 's', 'g')");
  EXPECT_EQ(duplicate.error(), "UNIQUE constraint failed: devices.hostname");
}

TEST_F(SchemaUpgrade, DoesNotTakeAColumnInAnotherLetterCaseForTheSame) {
  create_old_database(R"sql(
    CREATE TABLE devices (id TEXT PRIMARY KEY, hostname TEXT NOT NULL, management_ip TEXT NOT NULL,
      vendor TEXT NOT NULL, model TEXT NOT NULL, role TEXT NOT NULL, location TEXT NOT NULL,
      os TEXT NOT NULL, uptime TEXT NOT NULL, status TEXT NOT NULL, device_group TEXT NOT NULL,
      credential_id TEXT, Connection_Protocol TEXT);
  )sql");
  // SQLite ignores letter case in column names, while the set-up looks for the exact name. It
  // therefore finds connection_protocol absent, tries to add it and is refused. The open must
  // report that refusal; in the race below the column appears under its exact name and the same
  // call succeeds.
  auto connection = open_inventory_database(dir_);
  ASSERT_FALSE(connection.ok());
  EXPECT_EQ(connection.error(), "Inventory database error: duplicate column name: connection_protocol");
}

// A second connection adds the column at the moment the first one compiles its ALTER, after
// the first has looked at the table: the first loses the race.
TEST_F(SchemaUpgrade, TakesAColumnAddedByAConcurrentUpgradeAsDone) {
  create_old_database("CREATE TABLE t (a TEXT)");
  // Plain connections are used because the set-up holds the write lock for its whole run, which
  // would keep the second connection from adding the column in between.
  auto first = SqliteConnection::open(dir_.database_file().string(), kInventoryOpenFlags);
  auto second = SqliteConnection::open(dir_.database_file().string(), kInventoryOpenFlags);
  ASSERT_TRUE(first.ok() && second.ok());
  ASSERT_EQ(value(*first, "SELECT COUNT(*) FROM t"), "0");  // schema read before the race
  bool raced = false;
  struct Race { SqliteConnection* other; bool* raced; } race{&*second, &raced};
  // SQLite calls the authorizer while it compiles a statement, which places the second
  // connection's ALTER inside the first one's. A lambda converts to a C function pointer only
  // without captures, so its state travels through the data pointer.
  sqlite3_set_authorizer(
      first->raw(),
      [](void* data, int action, const char*, const char*, const char*, const char*) {
        // The flag lets the competing ALTER run once. SQLite may compile the first connection's
        // statement again after the schema has changed, and a second attempt to add b would then
        // fail. The work is done on the other connection because an authorizer must not modify the
        // connection that called it.
        auto* r = static_cast<Race*>(data);
        if (action == SQLITE_ALTER_TABLE && !*r->raced) {
          *r->raced = true;
          run(*r->other, "ALTER TABLE t ADD COLUMN b TEXT");
        }
        return SQLITE_OK;
      },
      &race);

  Status added = add_column_if_missing(*first, "t", "b", "b TEXT");
  // Removed before the checks, so the query below no longer calls into race and raced, which are
  // locals of this test.
  sqlite3_set_authorizer(first->raw(), nullptr, nullptr);
  // Without this check the test would also pass if the callback never fired and the column was
  // simply added.
  EXPECT_TRUE(raced);
  EXPECT_TRUE(added.ok()) << added.error();
  EXPECT_EQ(rows(*first, "SELECT name FROM pragma_table_info('t')"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(SchemaUpgrade, ReportsAFailedAlterWithThePrefix) {
  SqliteConnection connection = open();
  // A table that does not exist has no column x either, so the ALTER is what fails. SQLite's own
  // message must reach the caller behind the prefix.
  Status added = add_column_if_missing(connection, "no_such_table", "x", "x TEXT");
  EXPECT_EQ(added.error(), "Inventory database error: no such table: no_such_table");
}

}  // namespace
}  // namespace halvion
