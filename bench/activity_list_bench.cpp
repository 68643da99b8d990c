// The timeline and evidence lists (20 rows, newest first by the instant, as the page asks on
// every refresh) over 200,000 timeline events and 200,000 pieces of evidence, each against a
// plain indexed scan in the same run: the same columns and row mapping, ordered by the stored
// text alone, which the original indexes serve. The time texts mix the page's ISO form and the
// database's own, as a real file does. Two more loops show where the lists came from: the same
// lists ordered by the instant without an index to read it from (every matching row sorted),
// and the commands as the page calls them, through the dispatcher (one open per call). What a
// command may cost beyond its query is measured against a fresh connection plus the same list
// query, each iteration, and the dispatch itself by the echo command through the dispatcher.
//
// Run with --benchmark_enable_random_interleaving=true to spread the machine's noise evenly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "bench_main.h"
#include "filled_inventory.h"
#include "program_application.h"
#include "records/json/json_value_reader.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/testing/sql_probe.h"
#include "store/work_session_companion_rows.h"

namespace halvion {
namespace {

constexpr int kRows = 200000;
constexpr std::int64_t kLimit = 20;

// 'ws-bench' holds four events in five (the fifth has no Work Session) and all the evidence;
// a second apart, every third written in the page's form.
void fill(SqliteConnection& connection) {
  const std::string count = std::to_string(kRows);
  const std::string time =
      "CASE WHEN i % 3 = 0 THEN strftime('%Y-%m-%dT%H:%M:%fZ', '2024-05-01', '+' || i || "
      "' seconds') ELSE datetime('2024-05-01', '+' || i || ' seconds') END";
  testing::run(connection,
               "INSERT INTO work_sessions (id, session_type, reference, status, started_at) "
               "VALUES ('ws-bench', 'Troubleshooting', 'INC-1', 'Active', '2024-05-01 00:00:00');"
               "BEGIN;"
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   count +
                   ") INSERT INTO operational_timeline_events (id, work_session_id, event_type, "
                   "device_id, hostname, management_ip, terminal_session_id, command, output, "
                   "output_summary_json, summary, occurred_at) "
                   "SELECT 'tl-' || i, CASE WHEN i % 5 <> 0 THEN 'ws-bench' END, "
                   "'output_received', 'core-r1', 'core-r1', '10.0.0.1', 'wst-1', "
                   "'show interfaces ' || i, printf('%.300c', '-'), '{\"outputLines\":3,"
                   "\"outputBytes\":300,\"hasOutput\":true,\"hasError\":false,\"hasWarning\":"
                   "false,\"truncated\":false}', 'Output of show interfaces', " +
                   time +
                   " FROM n;"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   count +
                   ") INSERT INTO operational_evidence (id, work_session_id, device_id, hostname, "
                   "command, output_excerpt, captured_at) "
                   "SELECT 'ev-' || i, 'ws-bench', 'core-r1', 'core-r1', 'show log', "
                   "printf('%.200c', '-'), " +
                   time +
                   " FROM n;"
                   "COMMIT;");
}

bench::FilledInventory& inventory() {
  static bench::FilledInventory shared(fill);
  return shared;
}

const std::string kTimelineColumns = std::string("SELECT ") + kTimelineEventColumnsSql +
                                     " FROM operational_timeline_events";
const std::string kEvidenceColumns =
    std::string("SELECT ") + kEvidenceColumnsSql + " FROM operational_evidence";

// The plain indexed scans (idx_timeline_occurred_at, idx_timeline_work_session,
// idx_evidence_work_session).
const std::string kTimelineAllByText =
    kTimelineColumns + " ORDER BY occurred_at DESC LIMIT ?1";
const std::string kTimelineOfWorkSessionByText =
    kTimelineColumns + " WHERE work_session_id = ?1 ORDER BY occurred_at DESC LIMIT ?2";
const std::string kEvidenceByText =
    kEvidenceColumns + " WHERE work_session_id = ?1 ORDER BY captured_at DESC LIMIT ?2";

// The instant order with no index holding it: every matching row is sorted.
const std::string kTimelineAllSorted =
    kTimelineColumns +
    " ORDER BY julianday(occurred_at) DESC, occurred_at DESC, created_at DESC LIMIT ?1";
const std::string kTimelineOfWorkSessionSorted =
    kTimelineColumns +
    " WHERE work_session_id = ?1"
    " ORDER BY julianday(occurred_at) DESC, occurred_at DESC, created_at DESC LIMIT ?2";
const std::string kEvidenceSorted =
    kEvidenceColumns +
    " WHERE work_session_id = ?1"
    " ORDER BY julianday(captured_at) DESC, captured_at DESC, created_at DESC LIMIT ?2";

enum class Which { kTimelineAll, kTimelineOfWorkSession, kEvidence };

// The ids the list gives, in order, so that two ways of listing can be compared.
std::string list_ids(SqliteConnection& connection, Which which) {
  std::string ids;
  auto add = [&ids](const auto& rows) {
    if (!rows.ok()) {
      std::fprintf(stderr, "list failed: %s\n", rows.error().c_str());
      std::exit(1);
    }
    for (const auto& row : *rows) ids += row.id + " ";
  };
  switch (which) {
    case Which::kTimelineAll:
      add(collect_timeline_event_rows(connection, std::nullopt, kLimit));
      break;
    case Which::kTimelineOfWorkSession:
      add(collect_timeline_event_rows(connection, "ws-bench", kLimit));
      break;
    case Which::kEvidence:
      add(collect_evidence_rows(connection, "ws-bench", kLimit));
      break;
  }
  return ids;
}

std::string sorted_ids(SqliteConnection& connection, Which which) {
  std::string ids;
  auto add = [&ids](const auto& rows) {
    for (const auto& row : *rows) ids += row.id + " ";
  };
  switch (which) {
    case Which::kTimelineAll:
      add(collect_rows_sql(connection, kTimelineAllSorted, {kLimit}, map_timeline_event_row));
      break;
    case Which::kTimelineOfWorkSession:
      add(collect_rows_sql(connection, kTimelineOfWorkSessionSorted, {"ws-bench", kLimit},
                           map_timeline_event_row));
      break;
    case Which::kEvidence:
      add(collect_rows_sql(connection, kEvidenceSorted, {"ws-bench", kLimit}, map_evidence_row));
      break;
  }
  return ids;
}

SqliteConnection open_filled() {
  auto connection = open_inventory_database(inventory().dir);
  if (!connection.ok()) {
    std::fprintf(stderr, "open failed: %s\n", connection.error().c_str());
    std::exit(1);
  }
  return std::move(connection).value();
}

void BM_List(benchmark::State& state, Which which) {
  SqliteConnection connection = open_filled();
  for (auto _ : state) {
    std::string ids = list_ids(connection, which);
    benchmark::DoNotOptimize(ids);
  }
}

void BM_PlainIndexedScan(benchmark::State& state, Which which) {
  SqliteConnection connection = open_filled();
  for (auto _ : state) {
    switch (which) {
      case Which::kTimelineAll: {
        auto rows = collect_rows_sql(connection, kTimelineAllByText, {kLimit}, map_timeline_event_row);
        benchmark::DoNotOptimize(rows);
        break;
      }
      case Which::kTimelineOfWorkSession: {
        auto rows = collect_rows_sql(connection, kTimelineOfWorkSessionByText,
                                     {"ws-bench", kLimit}, map_timeline_event_row);
        benchmark::DoNotOptimize(rows);
        break;
      }
      case Which::kEvidence: {
        auto rows = collect_rows_sql(connection, kEvidenceByText, {"ws-bench", kLimit},
                                     map_evidence_row);
        benchmark::DoNotOptimize(rows);
        break;
      }
    }
  }
}

void BM_SortEveryRow(benchmark::State& state, Which which) {
  SqliteConnection connection = open_filled();
  for (auto _ : state) {
    std::string ids = sorted_ids(connection, which);
    benchmark::DoNotOptimize(ids);
  }
}

// A connection made for the list and the list itself: what a command that opens the file for
// one query cannot avoid.
void BM_FreshConnectionAndList(benchmark::State& state, Which which) {
  const std::string path = inventory().dir.database_file().string();
  for (auto _ : state) {
    auto connection = SqliteConnection::open(path, kInventoryOpenFlags);
    if (!connection.ok()) {
      state.SkipWithError(connection.error().c_str());
      return;
    }
    std::string ids = list_ids(*connection, which);
    benchmark::DoNotOptimize(ids);
  }
}

void BM_CommandThroughDispatcher(benchmark::State& state, const char* command,
                                 const char* args_json) {
  auto app = bench::make_program_application(inventory().dir.data_dir());
  const JsonValue args = *parse_json_value(args_json);
  for (auto _ : state) {
    std::string answer;
    CommandRequest request{command, args, Responder([&answer](CommandAnswer a) {
                             answer = a.ok() ? std::move(a).value() : "error: " + a.error();
                           })};
    app->dispatcher().dispatch_command(std::move(request));
    if (answer.rfind("error: ", 0) == 0) {
      state.SkipWithError(answer.c_str());
      return;
    }
    benchmark::DoNotOptimize(answer);
  }
}

// The indexed lists must give exactly the rows, in exactly the order, of sorting every row.
void check_orders() {
  SqliteConnection connection = open_filled();
  for (Which which : {Which::kTimelineAll, Which::kTimelineOfWorkSession, Which::kEvidence}) {
    const std::string listed = list_ids(connection, which);
    const std::string sorted = sorted_ids(connection, which);
    if (listed != sorted) {
      std::fprintf(stderr, "orders differ:\n  listed: %s\n  sorted: %s\n", listed.c_str(),
                   sorted.c_str());
      std::exit(1);
    }
  }
}

#define ACTIVITY_BENCHMARK(name, ...)                     \
  BENCHMARK_CAPTURE(name, __VA_ARGS__)                    \
      ->Unit(benchmark::kMicrosecond)                     \
      ->Repetitions(10)                                   \
      ->ReportAggregatesOnly(true)

ACTIVITY_BENCHMARK(BM_PlainIndexedScan, timeline_all, Which::kTimelineAll);
ACTIVITY_BENCHMARK(BM_List, timeline_all, Which::kTimelineAll);
ACTIVITY_BENCHMARK(BM_SortEveryRow, timeline_all, Which::kTimelineAll);
ACTIVITY_BENCHMARK(BM_PlainIndexedScan, timeline_of_work_session, Which::kTimelineOfWorkSession);
ACTIVITY_BENCHMARK(BM_List, timeline_of_work_session, Which::kTimelineOfWorkSession);
ACTIVITY_BENCHMARK(BM_SortEveryRow, timeline_of_work_session, Which::kTimelineOfWorkSession);
ACTIVITY_BENCHMARK(BM_PlainIndexedScan, evidence, Which::kEvidence);
ACTIVITY_BENCHMARK(BM_List, evidence, Which::kEvidence);
ACTIVITY_BENCHMARK(BM_SortEveryRow, evidence, Which::kEvidence);
ACTIVITY_BENCHMARK(BM_FreshConnectionAndList, timeline_of_work_session, Which::kTimelineOfWorkSession);
ACTIVITY_BENCHMARK(BM_FreshConnectionAndList, evidence, Which::kEvidence);
ACTIVITY_BENCHMARK(BM_CommandThroughDispatcher, echo_from_backend, "echo_from_backend",
                   R"({"message":"show version"})");
ACTIVITY_BENCHMARK(BM_CommandThroughDispatcher, operational_timeline_list, "operational_timeline_list",
                   R"({"workSessionId":"ws-bench"})");
ACTIVITY_BENCHMARK(BM_CommandThroughDispatcher, operational_evidence_list, "operational_evidence_list",
                   R"({"workSessionId":"ws-bench"})");

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) {
  return halvion::bench::run_benchmarks(argc, argv, [] { halvion::check_orders(); });
}
