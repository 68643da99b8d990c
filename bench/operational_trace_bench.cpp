// The Operational Trace of a Work Session holding 10,000 timeline events and one recording of
// 1,000 commands (about 300 bytes of router output each): building the trace (the export
// package read from the database, then the whole document written compact) against building
// the export package alone, in the same run; and posting that body to the cloud stand-in on
// loopback (a scripted reply, so the stand-in's own work stays out), reported in bytes/s.
//
// Run with --benchmark_enable_random_interleaving=true to spread the machine's noise evenly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_main.h"
#include "cloud/cloud_request.h"
#include "cloud/operational_trace_document.h"
#include "cloud_stand_in.h"
#include "filled_inventory.h"
#include "records/json/json_value_reader.h"
#include "store/inventory_database.h"
#include "store/settings.h"
#include "store/testing/sql_probe.h"
#include "worksessions/work_session_export_package.h"

namespace halvion {
namespace {

constexpr int kEvents = bench::kBenchTimelineEvents;

bench::FilledInventory& inventory() {
  static bench::FilledInventory shared([](SqliteConnection& connection) {
    bench::insert_bench_timeline(connection);
    testing::run(
        connection,
        "BEGIN;"
        "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
        "management_ip, vendor, role, location, started_at, status, raw_terminal_stream) "
        "VALUES ('history-1', 'ws-bench', 'core-r1', 'core-r1', '10.0.0.1', 'Vendor', 'core', "
        "'Lab', '2024-05-01 10:00:00', 'closed', printf('%.20000c', '.'));"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) "
        "INSERT INTO session_history_commands (session_id, command_index, work_session_id, "
        "command, raw_input, submitted_command, normalized_command, timestamp, output, "
        "output_bytes, output_lines, has_output) "
        "SELECT 'history-1', i, 'ws-bench', 'show ip route ' || i, 'show ip route ' || i, "
        "'show ip route ' || i, 'show ip route', "
        "strftime('%Y-%m-%dT%H:%M:%SZ', '2024-05-01 10:00:00', '+' || i || ' seconds'), "
        "'O 10.' || (i % 250) || '.0.0/16 [110/2] via 10.0.0.2' || char(10) || "
        "printf('%.240c', '-'), 300, 2, 1 FROM n;"
        "COMMIT;");
  });
  return shared;
}

OperationalTraceParts bench_parts() {
  return OperationalTraceParts{"5f0c9c1e-4a4b-4c1e-9d7a-2b1f3c4d5e6f",
                               "2024-05-01T18:00:00.000Z",
                               "2024-05-01T10:00:00Z",
                               "cws-bench",
                               {"ws-default", "Default Workspace"},
                               "Summary"};
}

Result<WorkSessionExportPackage> read_package() {
  auto connection = open_inventory_database(inventory().dir);
  if (!connection.ok()) return std::move(connection).take_error();
  return work_session_build_export_package(*connection, "ws-bench");
}

std::string trace_text() {
  auto package = read_package();
  if (!package.ok()) return "error: " + package.error();
  return operational_trace_body_text(bench_parts(), *package);
}

// The baseline: the export package of the Work Session, read from the database.
void BM_BuildExportPackage(benchmark::State& state) {
  for (auto _ : state) {
    auto package = read_package();
    benchmark::DoNotOptimize(package);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}

// The trace: the same package, then the document and its compact text.
void BM_BuildTrace(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = trace_text();
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}

void BM_PostTraceToStandIn(benchmark::State& state) {
  static testing::CloudStandIn cloud;
  const std::string text = trace_text();
  if (!parse_json_value(text).ok()) {
    state.SkipWithError(text.substr(0, 200).c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    cloud.reset();
    cloud.script(R"({"method":"POST","path":"/api/v1/operational-traces","status":201,)"
                 R"("body":"{\"ok\":true}"})");
    state.ResumeTiming();
    CloudJsonResult reply =
        cloud_request_text_blocking(HttpMethod::post, cloud.url() + "/api/v1/operational-traces",
                                    "bench-token", text, HttpClientOptions{});
    if (!reply.ok()) {
      state.SkipWithError(reply.error().text.c_str());
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
  state.counters["body_bytes"] = static_cast<double>(text.size());
}

BENCHMARK(BM_BuildExportPackage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildTrace)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PostTraceToStandIn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) {
  return halvion::bench::run_benchmarks(argc, argv, [] { (void)halvion::inventory(); });
}
