// The Operational Trace of a Work Session holding 10,000 timeline events and one recording of
// 1,000 commands (about 300 bytes of router output each): building the trace (the export
// package read from the database, then the whole document written compact) against building
// the export package alone, in the same run; and posting that body to the cloud stand-in on
// loopback (a scripted reply, so the stand-in's own work stays out), reported in bytes/s.
// Then the trace of a Work Session of 800 recordings in which an `enable` password was typed at
// its prompt in each (800 typed secrets, each looked for in every text of the trace) against
// the same Work Session where no prompt came, so nothing counts as typed at one.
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

constexpr int kRecordings = 800;

// 'ws-typed' and 'ws-plain', each with kRecordings recordings of three commands: `enable`, an
// enable password (a different one in each recording) and `show ip route`, with about 2 KB of
// raw stream. Only in 'ws-typed' does `enable` answer with a password prompt.
bench::FilledInventory& recordings_inventory() {
  static bench::FilledInventory shared([](SqliteConnection& connection) {
    testing::run(
        connection,
        "INSERT INTO work_sessions (id, session_type, reference, status, started_at) VALUES "
        "('ws-typed', 'Troubleshooting', 'INC-2', 'Completed', '2024-05-01 10:00:00'), "
        "('ws-plain', 'Troubleshooting', 'INC-3', 'Completed', '2024-05-01 10:00:00');"
        "BEGIN;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 799), "
        "ws(id) AS (VALUES ('ws-typed'), ('ws-plain')) "
        "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
        "management_ip, vendor, role, location, started_at, status, raw_terminal_stream) "
        "SELECT ws.id || '-' || i, ws.id, 'core-r' || i, 'core-r' || i, '10.0.0.1', 'Vendor', "
        "'core', 'Lab', '2024-05-01 10:00:00', 'closed', printf('%.2000c', '.') FROM n, ws;"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 799), "
        "ws(id) AS (VALUES ('ws-typed'), ('ws-plain')), k(c) AS (VALUES (0), (1), (2)), "
        "t(session, c, ws, typed, output) AS (SELECT ws.id || '-' || i, c, ws.id, "
        "CASE c WHEN 0 THEN 'enable' WHEN 1 THEN 'En4ble-' || i || '-k9' "
        "ELSE 'show ip route' END, "
        "CASE c WHEN 0 THEN char(13, 10) || CASE ws.id WHEN 'ws-typed' THEN 'Password: ' "
        "ELSE 'core-r' || i || '#' END "
        "WHEN 1 THEN char(13, 10) || 'core-r' || i || '#' "
        "ELSE 'O 10.' || (i % 250) || '.0.0/16 [110/2] via 10.0.0.2' || char(10) || "
        "printf('%.240c', '-') END FROM n, ws, k) "
        "INSERT INTO session_history_commands (session_id, command_index, work_session_id, "
        "command, raw_input, submitted_command, normalized_command, timestamp, output, "
        "output_bytes, output_lines, has_output) "
        "SELECT session, c, ws, typed, typed, typed, typed, '2024-05-01T10:00:0' || c || 'Z', "
        "output, length(output), 2, 1 FROM t;"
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

Result<WorkSessionExportPackage> read_package(bench::FilledInventory& filled = inventory(),
                                              const char* work_session_id = "ws-bench") {
  auto connection = open_inventory_database(filled.dir);
  if (!connection.ok()) return std::move(connection).take_error();
  return work_session_build_export_package(*connection, work_session_id);
}

std::string trace_text(bench::FilledInventory& filled = inventory(),
                       const char* work_session_id = "ws-bench") {
  auto package = read_package(filled, work_session_id);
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

// The baseline of the next: the same recordings without a password prompt.
void BM_BuildTraceOfRecordingsWithoutTypedSecrets(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = trace_text(recordings_inventory(), "ws-plain");
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * kRecordings);
}

void BM_BuildTraceOfRecordingsWithATypedSecretEach(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = trace_text(recordings_inventory(), "ws-typed");
    benchmark::DoNotOptimize(text);
  }
  state.SetItemsProcessed(state.iterations() * kRecordings);
}

BENCHMARK(BM_BuildExportPackage)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildTrace)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PostTraceToStandIn)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildTraceOfRecordingsWithoutTypedSecrets)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_BuildTraceOfRecordingsWithATypedSecretEach)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) {
  return halvion::bench::run_benchmarks(argc, argv, [] {
    (void)halvion::inventory();
    (void)halvion::recordings_inventory();
  });
}
