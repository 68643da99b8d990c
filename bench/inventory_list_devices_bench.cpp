// inventory_list_devices over 10,000 devices through the dispatcher, as the page calls it,
// against a bare loop in the same run that opens the file, runs the same SELECT (read in its
// order from the index on group and host name, no sort) and writes the same JSON with the
// SQLite C API and the JSON core's writers, with no dispatcher, no schema step and no records
// in between. Both answers are compared once before timing.
//
// Each run writes a text of about 6 MB, kept in the heap between runs for both loops
// (bench_main.h). Run with --benchmark_enable_random_interleaving=true to spread the
// machine's noise evenly.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_main.h"
#include "program_application.h"
#include "filled_inventory.h"
#include "records/json/json_writer.h"
#include "store/device_rows.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "store/testing/temp_app_dir.h"

namespace halvion {
namespace {

constexpr int kDevices = 10000;

void fill(SqliteConnection& connection) {
  testing::run(connection, "BEGIN");
  bench::insert_bench_devices(connection, kDevices);
  testing::run(connection, "COMMIT");
}

bench::FilledInventory& inventory() {
  static bench::FilledInventory shared(fill);
  return shared;
}

std::string list_through_dispatcher(Application& app) {
  std::string answer;
  CommandRequest request{"inventory_list_devices", JsonValue(JsonObject()),
                         Responder([&answer](CommandAnswer a) {
                           answer = a.ok() ? std::move(a).value() : "error: " + a.error();
                         })};
  app.dispatcher().dispatch_command(std::move(request));
  return answer;
}

void append_text_column(std::string& out, sqlite3_stmt* row, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row, column));
  append_json_string(out, std::string_view(text, sqlite3_column_bytes(row, column)));
}

void append_tags(std::string& out, std::string_view stored) {
  out += '[';
  bool first = true;
  std::size_t start = 0;
  while (start <= stored.size()) {
    std::size_t comma = stored.find(',', start);
    if (comma == std::string_view::npos) comma = stored.size();
    std::string_view piece = stored.substr(start, comma - start);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if (!piece.empty()) {
      if (!first) out += ',';
      append_json_string(out, piece);
      first = false;
    }
    start = comma + 1;
  }
  out += ']';
}

std::string list_bare(const std::string& path) {
  static const char* const kTextKeys[] = {"id", "hostname", "managementIp", "connectionProtocol"};
  static const char* const kDescriptionKeys[] = {"vendor", "model",  "role",  "location",
                                                 "os",     "uptime", "status", "group"};
  static const char* const kHealthKeys[] = {"bgpValue", "bgpStatus", "isisValue",
                                            "isisStatus", "cpu",      "memory"};
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, kInventoryOpenFlags, nullptr);
  const std::string sql = std::string("SELECT ") + kDeviceColumnsSql +
                          " FROM devices ORDER BY device_group ASC, hostname ASC";
  sqlite3_stmt* row = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &row, nullptr);
  std::string out = make_json_buffer();
  out += '[';
  bool first = true;
  while (sqlite3_step(row) == SQLITE_ROW) {
    if (!first) out += ',';
    first = false;
    out += '{';
    for (int c = 0; c < 4; ++c) {
      if (c > 0) out += ',';
      append_json_string(out, kTextKeys[c]);
      out += ':';
      append_text_column(out, row, c);
    }
    out += ",\"connectionPort\":";
    append_json_unsigned(out, static_cast<std::uint64_t>(sqlite3_column_int64(row, 4)));
    for (int c = 5; c < 13; ++c) {
      out += ',';
      append_json_string(out, kDescriptionKeys[c - 5]);
      out += ':';
      append_text_column(out, row, c);
    }
    out += ",\"credentialId\":";
    if (sqlite3_column_type(row, 13) == SQLITE_NULL) {
      append_json_null(out);
    } else {
      append_text_column(out, row, 13);
    }
    out += ",\"favorite\":";
    append_json_bool(out, sqlite3_column_int64(row, 14) != 0);
    out += ",\"recent\":";
    append_json_bool(out, sqlite3_column_int64(row, 15) != 0);
    out += ",\"tags\":";
    append_tags(out, reinterpret_cast<const char*>(sqlite3_column_text(row, 16)));
    out += ",\"health\":{";
    for (int c = 17; c < 23; ++c) {
      if (c > 17) out += ',';
      append_json_string(out, kHealthKeys[c - 17]);
      out += ':';
      append_text_column(out, row, c);
    }
    out += "}}";
  }
  out += ']';
  sqlite3_finalize(row);
  sqlite3_close_v2(db);
  return out;
}

void BM_ListDevicesThroughDispatcher(benchmark::State& state) {
  auto app = bench::make_program_application(inventory().dir.data_dir());
  const std::string expected = list_bare(inventory().dir.database_file().string());
  if (list_through_dispatcher(*app) != expected) {
    state.SkipWithError("the dispatcher's answer differs from the bare loop's");
    return;
  }
  for (auto _ : state) {
    std::string answer = list_through_dispatcher(*app);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}

void BM_ListDevicesBareLoop(benchmark::State& state) {
  const std::string path = inventory().dir.database_file().string();
  for (auto _ : state) {
    std::string answer = list_bare(path);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * kDevices);
}

// The fastest repetition besides the median: on a machine shared with other work, what the
// others take away only ever adds time.
double fastest(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_ListDevicesBareLoop)->Unit(benchmark::kMillisecond)->Repetitions(10)
    ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);
BENCHMARK(BM_ListDevicesThroughDispatcher)->Unit(benchmark::kMillisecond)->Repetitions(10)
    ->ComputeStatistics("min", fastest)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) { return halvion::bench::run_benchmarks(argc, argv); }
