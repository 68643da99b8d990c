// What a forwarded cloud event costs on the machine before it is sent: opening the database,
// reading the Work Session's recordings and redacting the payload with the secrets typed at
// their password prompts. The Work Session holds 10 recordings, each with an 8 MiB raw stream
// and 40 commands whose raw output adds 8 MiB more; one command of each is typed at a password
// prompt. The read that leaves the raw texts in the database is measured against the whole
// read in the same run, and both are checked once to give the same redacted payload.
//
// Run with --benchmark_enable_random_interleaving=true to spread the machine's noise evenly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_main.h"
#include "cloud/forwarded_event_redaction.h"
#include "filled_inventory.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"
#include "worksessions/activity_lists.h"

namespace halvion {
namespace {

constexpr int kRecordings = 10;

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
}

BENCHMARK(BM_ReadAndRedactWhole)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadAndRedactWithoutRawTexts)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) {
  return halvion::bench::run_benchmarks(argc, argv, [] { halvion::check_same_redaction(); });
}
