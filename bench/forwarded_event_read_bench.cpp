// What a forwarded cloud event costs on the machine before it is sent: opening the database,
// reading the Work Session's recordings and redacting the payload with the secrets typed at
// their password prompts. The Work Session holds 10 recordings, each with an 8 MiB raw stream
// and 40 commands whose raw output adds 8 MiB more; one command of each is typed at a password
// prompt. The read that leaves the raw texts in the database is measured against the whole
// read in the same run, and both are checked once to give the same redacted payload.
//
// The event's cost as the Work Session grows: opening the database, finding the Work Session's
// typed secrets and redacting the payload, in a Work Session with 400 recordings of 40 commands
// against the same in an empty Work Session of the same file. The secrets are kept between
// events while nothing writes the file; a third loop writes the file before each event, so
// every event reads the recordings again, as the first event after each save does.
//
// Run with --benchmark_enable_random_interleaving=true to spread the machine's noise evenly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_main.h"
#include "cloud/forwarded_event_redaction.h"
#include "cloud/forwarded_event_secrets_memo.h"
#include "filled_inventory.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "worksessions/activity_lists.h"

namespace halvion {
namespace {

constexpr int kRecordings = 10;
constexpr int kLongRecordings = 400;

void insert_long_work_session(SqliteConnection& connection) {
  testing::run(
      connection,
      "INSERT INTO work_sessions (id, session_type, reference, status) VALUES "
      "('ws-bench', 'Troubleshooting', 'INC-1', 'Active');"
      "BEGIN;"
      "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 10) "
      "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
      "management_ip, vendor, role, location, started_at, status, raw_terminal_stream) "
      "SELECT 'rec-' || i, 'ws-bench', 'core-r' || i, 'core-r' || i, '10.0.0.' || i, 'Vendor', "
      "'core', 'Lab', printf('2024-05-01T10:%02d:00.000Z', i), 'closed', "
      "printf('%.8388608c', 'x') FROM r;"
      "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 10), "
      "c(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM c WHERE j < 39) "
      "INSERT INTO session_history_commands (session_id, command_index, work_session_id, "
      "command, raw_input, submitted_command, raw_terminal_output, timestamp, output, "
      "output_bytes, output_lines, has_output) "
      "SELECT 'rec-' || i, j, 'ws-bench', "
      "CASE j WHEN 1 THEN 'enable' WHEN 2 THEN 'En4bleSecret' || i "
      "ELSE 'show interfaces ' || j END, '', '', printf('%.209715c', 'y'), "
      "'2024-05-01T10:00:01.000Z', "
      "CASE j WHEN 1 THEN 'Password: ' ELSE printf('%.2000c', '-') || char(10) || 'core#' END, "
      "2006, 2, 1 FROM r, c;"
      "COMMIT;");
  // 'ws-long': 400 recordings of 40 commands, the second of each typed at a prompt; 'ws-empty'
  // has none.
  testing::run(
      connection,
      "INSERT INTO work_sessions (id, session_type, reference, status) VALUES "
      "('ws-long', 'Troubleshooting', 'INC-2', 'Paused'), "
      "('ws-empty', 'Troubleshooting', 'INC-3', 'Completed');"
      "BEGIN;"
      "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 400) "
      "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
      "management_ip, vendor, role, location, started_at, status) "
      "SELECT 'long-' || i, 'ws-long', 'edge-r' || i, 'edge-r' || i, '10.1.0.' || (i % 250), "
      "'Vendor', 'edge', 'Lab', printf('2024-06-01T10:%02d:%02d.000Z', i / 60, i % 60), "
      "'closed' FROM r;"
      "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 400), "
      "c(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM c WHERE j < 39) "
      "INSERT INTO session_history_commands (session_id, command_index, work_session_id, "
      "command, timestamp, output, output_bytes, output_lines, has_output) "
      "SELECT 'long-' || i, j, 'ws-long', "
      "CASE j WHEN 1 THEN 'enable' WHEN 2 THEN 'Edg3Secret' || i "
      "ELSE 'show interfaces ' || j END, '2024-06-01T10:00:01.000Z', "
      "CASE j WHEN 1 THEN 'Password: ' ELSE printf('%.300c', '-') || char(10) || 'edge#' END, "
      "306, 2, 1 FROM r, c;"
      "COMMIT;");
}

bench::FilledInventory& inventory() {
  static bench::FilledInventory shared(insert_long_work_session);
  return shared;
}

// A command event as the page forwards it: the secret of the third recording in its output.
const JsonValue& payload() {
  static const JsonValue shared = *parse_json_value(
      R"({"command":"show interfaces 7","hostname":"core-r3","output":"Gi0/7 up up\n)"
      R"(description En4bleSecret3","summary":"Output of show interfaces 7"})");
  return shared;
}

Result<JsonValue> read_and_redact(RawTerminalText raw) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(inventory().dir));
  ASSIGN_OR_RETURN(std::vector<SessionHistoryRecord> recordings,
                   session_history_list_for_work_session(connection, "ws-bench", raw));
  return redact_forwarded_event_payload(payload(), "ws-bench", std::move(recordings));
}

void BM_ReadAndRedact(benchmark::State& state, RawTerminalText raw) {
  for (auto _ : state) {
    Result<JsonValue> redacted = read_and_redact(raw);
    benchmark::DoNotOptimize(redacted);
  }
  state.SetItemsProcessed(state.iterations() * kRecordings);
}

void BM_ReadAndRedactWhole(benchmark::State& state) {
  BM_ReadAndRedact(state, RawTerminalText::included);
}
void BM_ReadAndRedactWithoutRawTexts(benchmark::State& state) {
  BM_ReadAndRedact(state, RawTerminalText::left_out);
}

// One event of `work_session_id` as the command handles it before the request: the database
// opened, the secrets found (or kept from the last event) and the payload redacted.
Result<JsonValue> event_redaction(const std::string& work_session_id) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(inventory().dir));
  ASSIGN_OR_RETURN(const auto secrets,
                   work_session_forwarded_event_secrets(connection, work_session_id));
  return redact_forwarded_event_payload(payload(), *secrets);
}

void BM_Event(benchmark::State& state, const std::string& work_session_id, bool write_first) {
  auto writer = open_inventory_database(inventory().dir);
  for (auto _ : state) {
    if (write_first) {
      state.PauseTiming();
      // A change of content: SQLite writes nothing for a row set to what it holds.
      testing::run(*writer, "UPDATE work_sessions SET active_duration_seconds = "
                            "active_duration_seconds + 1 WHERE id = 'ws-empty'");
      state.ResumeTiming();
    }
    Result<JsonValue> redacted = event_redaction(work_session_id);
    benchmark::DoNotOptimize(redacted);
  }
}

void BM_EventInEmptyWorkSession(benchmark::State& state) { BM_Event(state, "ws-empty", false); }
void BM_EventWith400Recordings(benchmark::State& state) { BM_Event(state, "ws-long", false); }
void BM_EventWith400RecordingsAfterAWrite(benchmark::State& state) {
  BM_Event(state, "ws-long", true);
}

// Both reads redact the payload alike, and the secret typed at the prompt is found.
void check_same_redaction() {
  Result<JsonValue> whole = read_and_redact(RawTerminalText::included);
  Result<JsonValue> light = read_and_redact(RawTerminalText::left_out);
  if (!whole.ok() || !light.ok()) {
    std::fprintf(stderr, "setup failed: %s\n", (whole.ok() ? light : whole).error().c_str());
    std::exit(1);
  }
  const std::string text = write_json_compact(*whole);
  if (text != write_json_compact(*light) || text.find("En4bleSecret") != std::string::npos) {
    std::fprintf(stderr, "the two reads redact differently: %s\n", text.c_str());
    std::exit(1);
  }
  // The long Work Session's secret is found, and so it is after a write.
  const JsonValue edge = *parse_json_value(R"(["uses Edg3Secret399"])");
  for (int round = 0; round < 2; ++round) {
    auto connection = open_inventory_database(inventory().dir);
    auto secrets = work_session_forwarded_event_secrets(*connection, "ws-long");
    if (!secrets.ok() ||
        write_json_compact(redact_forwarded_event_payload(edge, **secrets)) !=
            R"(["[redacted sensitive terminal text]"])") {
      std::fprintf(stderr, "the long Work Session's secret is not found\n");
      std::exit(1);
    }
    testing::run(*connection, "UPDATE work_sessions SET active_duration_seconds = "
                              "active_duration_seconds + 1 WHERE id = 'ws-empty'");
  }
}

BENCHMARK(BM_EventInEmptyWorkSession)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_EventWith400Recordings)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_EventWith400RecordingsAfterAWrite)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAndRedactWhole)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAndRedactWithoutRawTexts)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) {
  return halvion::bench::run_benchmarks(argc, argv, [] { halvion::check_same_redaction(); });
}
