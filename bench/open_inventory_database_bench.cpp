// What every command pays before its first statement: open_inventory_database on a large,
// up-to-date inventory, against a bare sqlite3_open_v2 of the same file in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "filled_inventory.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"

namespace halvion {
namespace {

constexpr int kDevices = 10000;
constexpr int kWorkSessions = 1000;
constexpr int kHistorySessions = 1000;
constexpr int kCommandsPerSession = 100;  // 100,000 commands in all

// All rows go into one transaction, so SQLite commits once instead of once for each of over
// 100,000 inserts. Each statement is prepared once and reused in the order reset, bind, execute.
void fill(SqliteConnection& connection) {
  testing::run(connection, "BEGIN");
  bench::insert_bench_devices(connection, kDevices);
  auto work_session = connection.prepare(
      "INSERT INTO work_sessions (id, session_type, reference, customer, status, started_at, "
      "active_started_at, paused_at, ended_at) VALUES (?1, 'Troubleshooting', ?1, 'Customer', ?2, "
      "'2024-01-01 00:00:00', ?3, ?4, ?5)");
  for (int i = 0; i < kWorkSessions; ++i) {
    // SQLite refuses to bind to a statement that has been stepped and not reset, so this comes
    // before the binds.
    work_session->reset();
    (void)work_session->bind_text(1, "ws-" + std::to_string(i));
    const bool active = i == 0;
    // Row 0 is the only active one, and 0 % 3 is not 1, so no row is both active and paused. Of
    // the 1,000 rows, 333 are paused (1, 4, ... 997) and 666 completed.
    const bool paused = i % 3 == 1;
    (void)work_session->bind_text(2, active ? "Active" : paused ? "Paused" : "Completed");
    // The columns are bound in both cases because sqlite3_reset keeps earlier bindings: a skipped
    // null could leave the previous row's time in place. Each row gets just the one time that fits
    // its status.
    if (active) (void)work_session->bind_text(3, "2024-01-01 00:00:00"); else (void)work_session->bind_null(3);
    if (paused) (void)work_session->bind_text(4, "2024-01-01 01:00:00"); else (void)work_session->bind_null(4);
    if (!active && !paused) (void)work_session->bind_text(5, "2024-01-01 02:00:00"); else (void)work_session->bind_null(5);
    (void)work_session->execute();
  }
  auto history = connection.prepare(
      "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, management_ip, "
      "vendor, role, location, started_at, status, raw_terminal_stream) VALUES "
      "(?1, ?2, ?3, ?3, '10.0.0.1', 'Vendor', 'edge', 'Lab 1', '2024-01-01T00:00:00.000Z', 'ended', '')");
  auto command = connection.prepare(
      "INSERT INTO session_history_commands (session_id, command_index, work_session_id, command, "
      "raw_input, submitted_command, normalized_command, parser_version, timestamp, output, output_bytes, "
      "output_lines, has_output) VALUES (?1, ?2, ?3, 'show interfaces brief', 'show interfaces brief', "
      "'show interfaces brief', 'show interfaces brief', 'terminal-command-capture-v2', "
      "'2024-01-01T00:00:01.000Z', ?4, 120, 3, 1)");
  for (int s = 0; s < kHistorySessions; ++s) {
    const std::string id = "history-" + std::to_string(s);
    // With equal counts each work session gets one history session; the modulo keeps the reference
    // on an inserted row if the history count is raised.
    const std::string ws = "ws-" + std::to_string(s % kWorkSessions);
    history->reset();
    (void)history->bind_text(1, id);
    (void)history->bind_text(2, ws);
    (void)history->bind_text(3, "device-" + std::to_string(s));
    (void)history->execute();
    // The index restarts at 0 for each session, so a command is identified by session and index
    // together.
    for (int c = 0; c < kCommandsPerSession; ++c) {
      command->reset();
      (void)command->bind_text(1, id);
      (void)command->bind_int64(2, c);
      (void)command->bind_text(3, ws);
      (void)command->bind_text(4, "Interface  Status  Protocol\nge-0/0/0  up  up\nge-0/0/1  down  down\n");
      (void)command->execute();
    }
  }
  // Other connections see none of the rows before this, and the benchmarks open their own.
  testing::run(connection, "COMMIT");
}

// One large database for every benchmark of the run, removed at exit.
testing::TempAppDir& large_inventory() {
  static bench::FilledInventory inventory(fill);
  return inventory.dir;
}

void BM_OpenInventoryDatabase(benchmark::State& state) {
  // Fetched before the loop, so filling the database is not timed.
  testing::TempAppDir& dir = large_inventory();
  for (auto _ : state) {
    auto connection = open_inventory_database(dir);
    if (!connection.ok()) state.SkipWithError(connection.error().c_str());
    benchmark::DoNotOptimize(connection);
  }
}

void BM_BareSqliteOpen(benchmark::State& state) {
  const std::string path = large_inventory().database_file().string();
  for (auto _ : state) {
    sqlite3* handle = nullptr;
    // Uses the inventory's own open flags to keep the comparison fair. SQLite reads the schema
    // only when a statement first needs it, so this is close to the least an open can cost.
    if (sqlite3_open_v2(path.c_str(), &handle, kInventoryOpenFlags | SQLITE_OPEN_EXRESCODE, nullptr) !=
        SQLITE_OK) {
      state.SkipWithError("sqlite3_open_v2 failed");
    }
    // Closing is timed too, just as the other benchmark releases its connection within each pass.
    // A handle may exist even after a failed open, and closing null does nothing.
    sqlite3_close_v2(handle);
  }
}

// Ten repetitions, reported only as aggregates such as mean, median and deviation, because single
// opens are short and noisy.
BENCHMARK(BM_BareSqliteOpen)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenInventoryDatabase)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace halvion

BENCHMARK_MAIN();
