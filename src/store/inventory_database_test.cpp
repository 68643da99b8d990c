/*
 * Exercises open_inventory_database on real files, from first creation to locks, read-only files
 * and several processes at once. A TempAppDir stands in as the path resolver and gives the test
 * its own folder; FixedResolver replaces it where the resolver's answer is itself the case.
 * Results are checked through SQL on the opened connection, through file modes, and through
 * counters of SQLite: cache misses show how much an open reads, the file change counter shows
 * whether it wrote. Blocks in the tests close a connection before the file is inspected or opened
 * again.
 */
#include "store/inventory_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "store/device_rows.h"
#include "store/settings.h"
#include "store/testing/child_processes.h"
#include "store/testing/file_change_counter.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"

namespace halvion {
namespace {

using testing::rows;
using testing::TempAppDir;
using testing::value;

// The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type. If
// stat fails, the zeroed struct makes the result 0, so the caller's comparison fails as well.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The umask belongs to the whole process, so it is put back on scope exit, also when an ASSERT
// leaves the test early.
class ScopedUmask {
 public:
  // umask sets the new mask and returns the old one, so one call does both.
  explicit ScopedUmask(mode_t mask) : old_(umask(mask)) {}
  ~ScopedUmask() { umask(old_); }
 private:
  mode_t old_;
};

// Everything the file holds, schema and rows of the two tables the open writes.
std::vector<std::string> snapshot(SqliteConnection& connection) {
  // Every query has a fixed order, so two snapshots can be compared element by element. By rowid,
  // the schema entries come in the order they were created.
  std::vector<std::string> all = rows(connection, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid");
  for (const auto& row : rows(connection, "SELECT * FROM credentials ORDER BY id")) all.push_back(row);
  for (const auto& row : rows(connection, "SELECT * FROM app_settings ORDER BY key")) all.push_back(row);
  return all;
}

TEST(OpenInventoryDatabase, CreatesAPrivateFolderAndFileWithTheWholeSchema) {
  // Mask 0 removes nothing, so modes wider than meant would show. Mask 0277 removes too much:
  // mkdir with 0700 would leave 0500 and open with 0600 would leave 0400, so the expected modes
  // come out only if they are set again after creation.
  for (const mode_t mask : {mode_t{0}, mode_t{0277}}) {
    SCOPED_TRACE(mask);
    TempAppDir dir;
    std::vector<std::string> first;
    {
      // The temporary folder is made before this line, so the mask affects what the open creates
      // and not the fixture. The block's end closes the connection and then restores the mask.
      ScopedUmask scoped(mask);
      auto connection = open_inventory_database(dir);
      ASSERT_TRUE(connection.ok()) << connection.error();
      first = snapshot(*connection);
    }
    EXPECT_EQ(mode_of(dir.data_dir()), 0700);
    EXPECT_EQ(mode_of(dir.data_dir().parent_path()), 0700);  // a missing parent is private too
    EXPECT_EQ(mode_of(dir.database_file()), 0600);

    // A second open of the finished file. The checks below run on it, and the last one compares it
    // with the snapshot of the first open, so a repeated set-up that added or altered something
    // would fail.
    auto connection = open_inventory_database(dir);
    ASSERT_TRUE(connection.ok()) << connection.error();
    // The order is that of creation, so moving a table within the set-up fails this check too.
    EXPECT_EQ(rows(*connection, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
              (std::vector<std::string>{
                  "credentials", "app_settings", "ssh_host_keys", "devices",
                  "session_history_sessions", "session_history_commands", "work_sessions",
                  "work_session_links", "troubleshooting_contexts", "provisioning_contexts",
                  "operational_timeline_events", "operational_evidence",
                  "session_history_stream_parts", "session_history_command_search",
                  "session_history_command_search_data", "session_history_command_search_idx",
                  "session_history_command_search_docsize",
                  "session_history_command_search_config", "session_history_totals"}));
    // The filter leaves out the indexes SQLite makes by itself for PRIMARY KEY and UNIQUE
    // constraints. The 27 names left are also expected as a count in the last test, so a new index
    // changes both places.
    EXPECT_EQ(rows(*connection, "SELECT name FROM sqlite_master WHERE type = 'index' "
                                "AND name NOT LIKE 'sqlite_autoindex%' ORDER BY rowid"),
              (std::vector<std::string>{
                  "idx_devices_hostname", "idx_devices_management_ip", "idx_devices_group",
                  "idx_devices_credential", "ux_devices_hostname", "idx_session_history_started",
                  "idx_session_history_commands_timestamp", "idx_work_sessions_status",
                  "idx_work_session_links_device", "idx_troubleshooting_contexts_status",
                  "idx_provisioning_contexts_status", "idx_timeline_work_session",
                  "idx_timeline_occurred_at", "idx_evidence_work_session", "idx_evidence_captured_at",
                  // Partial indexes that spare the device back-fill a scan of the table.
                  "idx_devices_protocol_backfill", "idx_devices_port_backfill",
                  "idx_work_sessions_type", "idx_work_sessions_search",
                  "idx_session_history_work_session", "idx_session_history_commands_work_session",
                  // The timeline and evidence lists in the order they show.
                  "idx_timeline_instant", "idx_timeline_work_session_instant",
                  "idx_evidence_work_session_instant",
                  // The Session History dialog's pages, newest command first.
                  "idx_session_history_commands_page",
                  // The Work Session list and the device list in the order they show.
                  "idx_work_sessions_list_order", "idx_devices_list_order"}));
    EXPECT_EQ(rows(*connection, "SELECT id, label, auth_type, secret_ref, source FROM credentials"),
              (std::vector<std::string>{"ask-at-connect|Ask at connect|transient-password|transient|builtin"}));
    EXPECT_EQ(rows(*connection, "SELECT key, value FROM app_settings"),
              (std::vector<std::string>{"inventory_seeded|1"}));
    // This setting lives in the connection and not in the file, so it has to hold again after a
    // second open.
    EXPECT_EQ(value(*connection, "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(value(*connection, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(snapshot(*connection), first);
  }
}

TEST(OpenInventoryDatabase, LeavesAnExistingFolderAndFileTheirModes) {
  TempAppDir dir;
  std::filesystem::create_directories(dir.data_dir());
  // chmod sets the modes exactly, whatever the umask. 0750 and 0640 differ from the 0700 and 0600
  // given to new items, so an open that tightened existing ones would be noticed.
  chmod(dir.data_dir().c_str(), 0750);
  // An empty file is an empty database to SQLite, so the open still has to set it up, here without
  // replacing it.
  std::ofstream(dir.database_file()).close();
  chmod(dir.database_file().c_str(), 0640);
  auto connection = open_inventory_database(dir);
  ASSERT_TRUE(connection.ok()) << connection.error();
  EXPECT_EQ(mode_of(dir.data_dir()), 0750);
  EXPECT_EQ(mode_of(dir.database_file()), 0640);
}

// Every command pays one open, so on a sound inventory the open must not read the tables
// through: it reads the schema and a few index pages, however many devices there are.
TEST(OpenInventoryDatabase, ReadsFewPagesOfALargeSoundInventory) {
  TempAppDir dir;
  {
    auto connection = open_inventory_database(dir);
    ASSERT_TRUE(connection.ok()) << connection.error();
    // Makes 5000 devices and 2000 work sessions, half of them Paused and half Completed. Addresses
    // repeat after 250, so 20 devices share each one, while the host names are all different.
    testing::run(*connection, R"sql(
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
      INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, os, uptime,
                           status, device_group, tags)
        SELECT 'device-' || i, 'device-' || i, '10.0.0.' || (i % 250), 'Vendor', 'Model', 'edge',
               'Lab', 'OS', '1 day', 'up', 'group', 'a,b,c' FROM n;
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
      INSERT INTO work_sessions (id, session_type, reference, status)
        SELECT 'ws-' || i, 'Change', 'CHG-' || i, CASE WHEN i % 2 = 0 THEN 'Paused' ELSE 'Completed' END FROM n;
    )sql");
    // Makes sure the file is big enough for the limit of 40 pages below to mean something; a scan
    // of the tables would go far beyond it.
    ASSERT_GT(std::stoi(value(*connection, "PRAGMA page_count")), 300);
  }
  // A new connection starts with an empty page cache, so its misses are the pages this open had to
  // read.
  auto connection = open_inventory_database(dir);
  ASSERT_TRUE(connection.ok()) << connection.error();
  int pages_read = 0, highwater = 0;
  // Must come before any other query on the connection, which could add misses of its own. The
  // final 0 leaves the counter running.
  sqlite3_db_status(connection->raw(), SQLITE_DBSTATUS_CACHE_MISS, &pages_read, &highwater, 0);
  EXPECT_LT(pages_read, 40);
}

// Hands the open a chosen path or a chosen error, so that failures of the resolver and of odd
// paths can be tested without TempAppDir's own location.
class FixedResolver final : public AppPathResolver {
 public:
  explicit FixedResolver(Result<std::filesystem::path> answer) : answer_(std::move(answer)) {}
  Result<std::filesystem::path> app_data_dir() const override { return answer_; }
 private:
  Result<std::filesystem::path> answer_;
};

TEST(OpenInventoryDatabase, ReportsEachFailureWithItsStepText) {
  TempAppDir dir;
  const std::filesystem::path root = dir.root();
  std::filesystem::create_directories(root / "plain");
  std::ofstream(root / "a-file") << "x";
  std::filesystem::create_directories(root / "not-a-db");
  // SQLite opens a file without looking at its content and checks the header at the first real
  // read, so this case fails in a step after the open and must still carry the database prefix.
  std::ofstream(root / "not-a-db" / "ferrow-inventory.sqlite3")
      << "This text stands where the inventory should be, and it is not a database at all.\n";
  // A folder under the database's name. Creating the private file fails quietly on it, and
  // SQLite's own open then reports the error, with the path.
  std::filesystem::create_directories(root / "dir-in-place" / "ferrow-inventory.sqlite3");

  // The folder cases follow errno: mkdir on a-file gives EEXIST, and since that is no folder the
  // text is "File exists"; below a-file it gives ENOTDIR, which does not lead to creating parents.
  // In the UTF-8 case the byte FF is shown as the replacement character, bytes EF BF BD.
  struct Case {
    const char* name;
    Result<std::filesystem::path> directory;
    std::string expected;
  } cases[] = {
      {"resolver fails", make_error("unknown path"), "Could not resolve app data directory: unknown path"},
      {"file in place of the folder", root / "a-file", "Could not create app data directory: File exists"},
      {"file in place of a parent", root / "a-file" / "com.ferrow.app",
       "Could not create app data directory: Not a directory"},
      {"not a database", root / "not-a-db", "Inventory database error: file is not a database"},
      {"folder in place of the file", root / "dir-in-place",
       "Inventory database error: unable to open database file: " +
           (root / "dir-in-place" / "ferrow-inventory.sqlite3").string()},
      {"path not UTF-8", root / "plain" / "bad\xFFname",
       "Inventory database error: Invalid path: " + (root / "plain").string() +
           "/bad\xEF\xBF\xBDname/ferrow-inventory.sqlite3"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto connection = open_inventory_database(FixedResolver(c.directory));
    // An ASSERT, because reading the error makes sense only for a failed open.
    ASSERT_FALSE(connection.ok());
    EXPECT_EQ(connection.error(), c.expected);
  }
  EXPECT_FALSE(std::filesystem::exists(root / "a-file" / "com.ferrow.app"));
  // The folder with the bad name may exist by now, as it is created first, but the path text is
  // checked before the file is created.
  EXPECT_FALSE(std::filesystem::exists(root / "plain" / "bad\xFFname" / "ferrow-inventory.sqlite3"));
}

// Another process's write lock: the open waits up to five seconds for it.
TEST(OpenInventoryDatabase, WaitsForALockAndFailsWhenItOutlastsTheTimeout) {
  TempAppDir dir;
  // Sets the file up beforehand, so the opens below have only its stamp to read and any wait comes
  // from the lock.
  ASSERT_TRUE(open_inventory_database(dir).ok());
  auto holder = SqliteConnection::open(dir.database_file().string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(holder.ok()) << holder.error();

  {
    // EXCLUSIVE takes the lock at once and, with a rollback journal, shuts out readers too; a
    // plain BEGIN would lock nothing yet.
    testing::run(*holder, "BEGIN EXCLUSIVE");
    const auto start = std::chrono::steady_clock::now();
    auto blocked = open_inventory_database(dir);
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(blocked.ok());
    EXPECT_EQ(blocked.error(), "Inventory database error: database is locked");
    // 100 ms under the timeout of 5000, so a slightly early return passes while a missing or much
    // shorter timeout does not.
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    testing::run(*holder, "ROLLBACK");
  }
  {
    testing::run(*holder, "BEGIN EXCLUSIVE");
    // Gives the lock back after 300 ms, well inside the timeout. Until the join this thread alone
    // uses the holder.
    std::thread release([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      testing::run(*holder, "COMMIT");
    });
    auto waited_for = open_inventory_database(dir);
    // Joined before the check, since destroying a thread that is still joinable ends the program.
    release.join();
    EXPECT_TRUE(waited_for.ok()) << waited_for.error();
  }
}

// A file the user may only read: a current one opens and lists, and a write answers SQLite's
// own text; an older one needs its set-up, which is a write, and the open answers the same.
TEST(OpenInventoryDatabase, ReadsAReadOnlyFileAndAnswersWritesWithSQLitesText) {
  struct Case {
    const char* name;
    bool older;
    std::string expected;
  } cases[] = {
      {"current", false,
       "listed core-1 edge-1; write: Inventory database error: attempt to write a readonly database"},
      {"older", true, "open: Inventory database error: attempt to write a readonly database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempAppDir dir;
    {
      auto connection = open_inventory_database(dir);
      ASSERT_TRUE(connection.ok()) << connection.error();
      // edge-1 is inserted first but is in group b, so the expected answer, core-1 before edge-1,
      // also shows that the list is sorted.
      testing::run(*connection, R"sql(
        INSERT INTO devices (id, hostname, management_ip, vendor, model, role, location, os,
                             uptime, status, device_group) VALUES
          ('edge-1', 'edge-1', '10.0.0.2', 'v', 'm', 'edge', 'lab', 'os', '1d', 'up', 'b'),
          ('core-1', 'core-1', '10.0.0.1', 'v', 'm', 'core', 'lab', 'os', '1d', 'up', 'a');
      )sql");
      // Resets the stamp while tables and rows stay, so the next open takes the file for one that
      // needs its set-up and has to write.
      if (c.older) testing::run(*connection, "PRAGMA user_version = 0");
    }
    // Readable by anyone, writable by nobody but root, who is left out below.
    for (const auto& folder : {dir.root(), dir.root() / "share", dir.data_dir()}) {
      chmod(folder.c_str(), 0755);
    }
    chmod(dir.database_file().c_str(), 0444);
    // SQLite raises this counter with each committed change in rollback-journal mode, so the same
    // value at the end shows that neither the open nor the refused write altered the file.
    const std::uint32_t before = testing::file_change_counter(dir.database_file());

    // Runs as an unprivileged user because root ignores the permission bits. The child answers
    // with a text, and the comparison is made here in the parent.
    const auto answers = testing::run_in_child_processes(1, testing::ChildUser::unprivileged, [&] {
      // SQLite falls back to reading when a file asked for read-write may not be written, so
      // opening a current file succeeds and the refusal appears at the first write.
      auto connection = open_inventory_database(dir);
      if (!connection.ok()) return "open: " + connection.error();
      auto devices = collect_device_rows(*connection);
      if (!devices.ok()) return "list: " + devices.error();
      std::string text = "listed";
      for (const auto& device : *devices) text += " " + device.hostname;
      Status written = upsert_setting(*connection, kCloudBackendUrlSettingKey, "https://other.example");
      return text + "; write: " + (written.ok() ? "done" : written.error());
    });
    EXPECT_EQ(answers, (std::vector<std::string>{c.expected}));
    EXPECT_EQ(testing::file_change_counter(dir.database_file()), before);
  }
}

// Programs started together on a new file: each opens it, the first sets it up while the
// others wait for its write lock and then find the stamp current. One set-up, one write.
TEST(OpenInventoryDatabase, ProcessesOpeningANewFileAtOnceSetItUpOnce) {
  TempAppDir dir;
  // Four processes, because the file locks between separate programs are what is under test. Each
  // reports what it sees right after its open, so one that got through before the set-up was
  // complete would give a different answer.
  const auto answers = testing::run_in_child_processes(4, testing::ChildUser::same, [&] {
    auto connection = open_inventory_database(dir);
    if (!connection.ok()) return "open: " + connection.error();
    return testing::value(*connection, "SELECT id FROM credentials") + " " +
           testing::value(*connection, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' "
                                               "AND name NOT LIKE 'sqlite_autoindex%'");
  });
  EXPECT_EQ(answers, std::vector<std::string>(4, "ask-at-connect 27"));
  // The counter starts at 0 in a new file and goes up by one per commit, so 1 means one process
  // did the set-up, in a single transaction.
  EXPECT_EQ(testing::file_change_counter(dir.database_file()), 1u);
  auto connection = open_inventory_database(dir);
  ASSERT_TRUE(connection.ok()) << connection.error();
  EXPECT_EQ(testing::value(*connection, "SELECT COUNT(*) FROM app_settings"), "1");
  // Still 1 after a further open: finding the stamp current leads to no write.
  EXPECT_EQ(testing::file_change_counter(dir.database_file()), 1u);
}

}  // namespace
}  // namespace halvion
