// work_session_list and work_session_search over 100,000 Work Sessions through the
// dispatcher, as the page calls them, each against a bare loop in the same run that opens
// the file, reads the same page through the (status, started_at) index, one status after the
// other in list order (SELECTs of the same columns, each the latest start first), keeps the
// same rows and writes the same JSON with the SQLite C API and the JSON core's writers, with
// no dispatcher, no schema step and no records in between. The search's text matches one Work
// Session in a hundred, so it walks every row to find its 100. Both answers are compared
// once before timing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench_main.h"
#include "filled_inventory.h"
#include "program_application.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_writer.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "store/work_session_rows.h"
#include "worksessions/enumerated_text.h"

namespace halvion {
namespace {

constexpr int kWorkSessions = 100000;
constexpr std::size_t kLimit = 100;

// One Active Work Session, the rest Paused, Completed and Archived in turn, a minute apart;
// every hundredth one is for the customer Globex, the others for Acme. No links: the bare
// loop writes every linkedDevices as [].
void fill(SqliteConnection& connection) {
  testing::run(connection, "BEGIN");
  testing::run(connection,
               "INSERT INTO work_sessions (id, session_type, reference, customer, "
               "circuit_service, product, objective, engineer, status, started_at, "
               "active_duration_seconds) "
               "SELECT 'ws-inc-' || n, 'Troubleshooting', 'INC-' || n, "
               "CASE WHEN n % 100 = 0 THEN 'Globex Corp' ELSE 'Acme Corp' END, 'CIR-' || n, "
               "'L3VPN', 'Restore the \"core\" BGP session', 'Eve', "
               "CASE WHEN n = 1 THEN 'Active' WHEN n % 3 = 0 THEN 'Paused' "
               "WHEN n % 3 = 1 THEN 'Completed' ELSE 'Archived' END, "
               "datetime('2024-01-01', '+' || n || ' minutes'), n "
               "FROM (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c "
               "WHERE n < " + std::to_string(kWorkSessions) + ") SELECT n FROM c)");
  // A span start in the future counts as nothing, so the two answers agree to the second.
  testing::run(connection, "UPDATE work_sessions SET active_started_at = "
                           "datetime('now', '+1 day') WHERE status = 'Active'");
  testing::run(connection, "COMMIT");
}

bench::FilledInventory& inventory() {
  static bench::FilledInventory shared(fill);
  return shared;
}

std::string run_through_dispatcher(Application& app, const std::string& command,
                                   const JsonValue& args) {
  std::string answer;
  CommandRequest request{command, args, Responder([&answer](CommandAnswer a) {
                           answer = a.ok() ? std::move(a).value() : "error: " + a.error();
                         })};
  app.dispatcher().dispatch_command(std::move(request));
  return answer;
}

void append_text_or_null(std::string& out, sqlite3_stmt* row, int column) {
  if (sqlite3_column_type(row, column) == SQLITE_NULL) {
    append_json_null(out);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  append_json_string(out, std::string_view(text, sqlite3_column_bytes(row, column)));
}

std::string_view text_of(sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  return std::string_view(text, sqlite3_column_bytes(row, column));
}

// The record's keys in column order; linkedDevices follows as an empty list (no links here).
constexpr const char* kKeys[] = {
    "id", "sessionType", "reference", "customer", "circuitService", "product", "objective",
    "engineer", "status", "startedAt", "pausedAt", "endedAt", "activeDurationSeconds",
    "createdAt", "updatedAt", "archivedAt", "backendWorkSessionId", "syncEnabled",
    "cloudSyncStatus", "lastSyncedAt", "cloudWorkspaceId", "cloudWorkspaceName",
    "lastCloudTraceRecordId", "lastCloudTraceId", "lastCloudTraceSha256",
    "lastCloudTraceRevision", "lastCloudTraceEmittedAt"};

void append_bare_record(std::string& out, sqlite3_stmt* row) {
  out += '{';
  for (int c = 0; c < 27; ++c) {
    if (c > 0) out += ',';
    append_json_string(out, kKeys[c]);
    out += ':';
    if (c == 12) {
      append_json_integer(out, sqlite3_column_int64(row, c));
    } else if (c == 17) {
      append_json_bool(out, sqlite3_column_int64(row, c) != 0);
    } else if (c == 25) {
      if (sqlite3_column_type(row, c) == SQLITE_NULL) {
        append_json_null(out);
      } else {
        append_json_integer(out, sqlite3_column_int64(row, c));
      }
    } else {
      append_text_or_null(out, row, c);
    }
  }
  out += ",\"linkedDevices\":[]}";
}

// The bare walk: the first kLimit rows whose four searched columns hold `needle` (all rows
// when it is empty), read status by status through the (status, started_at) index. Every
// Work Session of the bench has one of the four statuses.
std::string list_bare(const std::string& path, const std::string& needle) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, kInventoryOpenFlags, nullptr);
  const std::string sql = std::string("SELECT ") + kWorkSessionColumnsSql +
                          " FROM work_sessions INDEXED BY idx_work_sessions_status "
                          "WHERE status = ?1 ORDER BY started_at DESC";
  sqlite3_stmt* row = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &row, nullptr);
  std::string out = make_json_buffer();
  out += '[';
  std::size_t kept = 0;
  std::string haystack;
  for (const char* status : {"Active", "Paused", "Completed", "Archived"}) {
    sqlite3_reset(row);
    sqlite3_bind_text(row, 1, status, -1, SQLITE_STATIC);
    while (kept < kLimit && sqlite3_step(row) == SQLITE_ROW) {
      if (!needle.empty()) {
        haystack.assign(text_of(row, 2)).append("\n").append(text_of(row, 3));
        haystack.append("\n").append(text_of(row, 4)).append("\n").append(text_of(row, 6));
        if (fold_ascii_letters(haystack).find(needle) == std::string::npos) continue;
      }
      if (kept++ > 0) out += ',';
      append_bare_record(out, row);
    }
  }
  out += ']';
  sqlite3_finalize(row);
  sqlite3_close_v2(db);
  return out;
}

JsonValue parse(const std::string& json) {
  auto value = parse_json_value(json);
  if (!value.ok()) {
    std::fprintf(stderr, "bad arguments: %s\n", value.error().c_str());
    std::exit(1);
  }
  return std::move(value).value();
}

const std::string kListArgs = "{}";
const std::string kSearchArgs = R"({"request":{"query":"  GLOBEX "}})";
const std::string kNeedle = "globex";

void dispatcher_loop(benchmark::State& state, const std::string& command,
                     const std::string& args_json, const std::string& needle) {
  auto app = bench::make_program_application(inventory().dir.data_dir());
  const JsonValue args = parse(args_json);
  const std::string expected = list_bare(inventory().dir.database_file().string(), needle);
  const std::string first = run_through_dispatcher(*app, command, args);
  if (first != expected) {
    std::size_t at = 0;
    while (at < first.size() && at < expected.size() && first[at] == expected[at]) ++at;
    std::fprintf(stderr, "answers differ at %zu:\n  dispatcher: %s\n  bare loop:  %s\n", at,
                 first.substr(at > 80 ? at - 80 : 0, 200).c_str(),
                 expected.substr(at > 80 ? at - 80 : 0, 200).c_str());
    std::exit(1);
  }
  for (auto _ : state) {
    std::string answer = run_through_dispatcher(*app, command, args);
    benchmark::DoNotOptimize(answer);
  }
}

void bare_loop(benchmark::State& state, const std::string& needle) {
  const std::string path = inventory().dir.database_file().string();
  for (auto _ : state) {
    std::string answer = list_bare(path, needle);
    benchmark::DoNotOptimize(answer);
  }
}

void BM_ListBareLoop(benchmark::State& state) { bare_loop(state, ""); }
void BM_ListThroughDispatcher(benchmark::State& state) {
  dispatcher_loop(state, "work_session_list", kListArgs, "");
}
void BM_SearchBareLoop(benchmark::State& state) { bare_loop(state, kNeedle); }
void BM_SearchThroughDispatcher(benchmark::State& state) {
  dispatcher_loop(state, "work_session_search", kSearchArgs, kNeedle);
}

BENCHMARK(BM_ListBareLoop)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ListThroughDispatcher)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchBareLoop)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_SearchThroughDispatcher)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) { return halvion::bench::run_benchmarks(argc, argv); }
