// A continuing session_history_save as the page makes it during a long recording, in a
// recording of 10 and of 10,000 commands: the stream's new part and the command under way
// (BM_ContinuingSave/10 is the baseline of /10000).
//
// session_history_save of one recording with 1,000 commands and 5 MB of output in all,
// through the dispatcher from its argument text as the page sends it (the text is read into
// a JSON value, bound, checked and written), against a bare transaction in the same run that
// makes the same writes with prepared statements and the SQLite C API: the upsert of the
// recording, the delete of its previous commands and 1,000 command inserts. Both save the
// same recording again and again, as the page does while a terminal runs. The recording and
// its commands name one Paused Work Session, so the dispatcher's save also runs the activity
// guard for each.
//
// Run with --benchmark_enable_random_interleaving=true to spread the machine's noise evenly.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "bench_main.h"
#include "program_application.h"
#include "filled_inventory.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_writer.h"
#include "store/inventory_database.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

constexpr int kCommands = 1000;
constexpr int kOutputBytesPerCommand = 5000;

bench::FilledInventory& inventory() {
  static bench::FilledInventory shared([](SqliteConnection& connection) {
    testing::run(connection,
                 "INSERT INTO work_sessions (id, session_type, reference, status) "
                 "VALUES ('ws-bench', 'Troubleshooting', 'INC-1', 'Paused')");
  });
  return shared;
}

// Router output, 80-character lines, to about 5,000 bytes.
std::string command_output(int index) {
  std::string output;
  int line = 0;
  while (output.size() + 81 <= kOutputBytesPerCommand) {
    ++line;
    std::string text = "Gi0/" + std::to_string(index % 48) + "." + std::to_string(line) +
                       "  up  up  10.0.0." + std::to_string(line % 250) + "/30  \"core\" link";
    text.resize(80, ' ');
    output += text + "\n";
  }
  output.resize(kOutputBytesPerCommand, '-');
  return output;
}

struct Recording {
  std::string arguments_json;         // {"session": {...}} as the page sends it
  std::vector<std::string> outputs;   // each command's output, for the bare loop
};

const Recording& recording() {
  static const Recording shared = [] {
    Recording r;
    std::string& out = r.arguments_json;
    out = R"({"session":{"id":"rec-bench","workSessionId":"ws-bench","deviceId":"core-r1",)"
          R"("hostname":"core-r1","managementIp":"10.0.0.1","vendor":"Nokia","role":"pe",)"
          R"("location":"Lab","startedAt":"2024-05-01T10:00:00.000Z","status":"connected",)"
          R"("rawTerminalStream":"","commands":[)";
    for (int i = 0; i < kCommands; ++i) {
      r.outputs.push_back(command_output(i));
      if (i > 0) out += ',';
      out += R"({"workSessionId":"ws-bench","command":"show interfaces )" + std::to_string(i) +
             R"(","rawInput":"sh int )" + std::to_string(i) +
             R"(","submittedCommand":"show interfaces","normalizedCommand":"show interfaces",)"
             R"("normalizationConfidence":0.9,"parserVersion":"1","rawTerminalOutput":"",)"
             R"("timestamp":"2024-05-01T10:00:01.000Z","endedAt":"2024-05-01T10:00:02.000Z",)"
             R"("output":)";
      append_json_string(out, r.outputs.back());
      out += R"(,"outputBytes":5000,"outputTruncated":false,"outputSummary":{"outputLines":62,)"
             R"("outputBytes":5000,"hasOutput":true,"hasError":false,"hasWarning":false,)"
             R"("truncated":false}})";
    }
    out += "]}}";
    return r;
  }();
  return shared;
}

std::string answer_of(Application& app, const std::string& arguments_json) {
  Result<JsonValue> arguments = parse_json_value(arguments_json);
  if (!arguments.ok()) return "error: " + arguments.error();
  std::string answer;
  CommandRequest request{"session_history_save", std::move(arguments).value(),
                         Responder([&answer](CommandAnswer a) {
                           answer = a.ok() ? std::move(a).value() : "error: " + a.error();
                         })};
  app.dispatcher().dispatch_command(std::move(request));
  return answer;
}

std::string save_through_dispatcher(Application& app) {
  return answer_of(app, recording().arguments_json);
}

void step(sqlite3_stmt* statement) {
  sqlite3_step(statement);
  sqlite3_reset(statement);
}

void bind_text(sqlite3_stmt* statement, int index, std::string_view text) {
  sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// The same rows as the save writes, with nothing but the C API in between.
void save_bare(const std::string& path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, kInventoryOpenFlags, nullptr);
  sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "BEGIN DEFERRED", nullptr, nullptr, nullptr);
  sqlite3_stmt* session = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO session_history_sessions (id, work_session_id, device_id, "
                     "hostname, management_ip, vendor, role, location, started_at, ended_at, "
                     "status, raw_terminal_stream) VALUES ('rec-bench', 'ws-bench', 'core-r1', "
                     "'core-r1', '10.0.0.1', 'Nokia', 'pe', 'Lab', '2024-05-01T10:00:00.000Z', "
                     "NULL, 'connected', '') ON CONFLICT(id) DO UPDATE SET "
                     "work_session_id = excluded.work_session_id, device_id = excluded.device_id, "
                     "hostname = excluded.hostname, management_ip = excluded.management_ip, "
                     "vendor = excluded.vendor, role = excluded.role, location = excluded.location, "
                     "started_at = excluded.started_at, ended_at = excluded.ended_at, "
                     "status = excluded.status, raw_terminal_stream = excluded.raw_terminal_stream, "
                     "updated_at = CURRENT_TIMESTAMP",
                     -1, &session, nullptr);
  step(session);
  sqlite3_stmt* clear = nullptr;
  sqlite3_prepare_v2(db, "DELETE FROM session_history_commands WHERE session_id = 'rec-bench'", -1,
                     &clear, nullptr);
  step(clear);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO session_history_commands (session_id, command_index, "
                     "work_session_id, command, raw_input, submitted_command, normalized_command, "
                     "normalization_confidence, parser_version, raw_terminal_output, timestamp, "
                     "ended_at, output, output_bytes, output_truncated, output_lines, has_output, "
                     "has_error, has_warning) VALUES ('rec-bench', ?1, 'ws-bench', ?2, ?3, "
                     "'show interfaces', 'show interfaces', 0.9, '1', '', "
                     "'2024-05-01T10:00:01.000Z', '2024-05-01T10:00:02.000Z', ?4, 5000, 0, 62, 1, "
                     "0, 0)",
                     -1, &insert, nullptr);
  for (int i = 0; i < kCommands; ++i) {
    sqlite3_bind_int64(insert, 1, i);
    bind_text(insert, 2, "show interfaces " + std::to_string(i));
    bind_text(insert, 3, "sh int " + std::to_string(i));
    bind_text(insert, 4, recording().outputs[i]);
    step(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  sqlite3_finalize(clear);
  sqlite3_finalize(session);
  sqlite3_close_v2(db);
}

// What both loops leave behind, to compare once before timing.
std::vector<std::string> stored_rows() {
  auto connection = open_inventory_database(inventory().dir);
  if (!connection.ok()) return {connection.error()};
  return testing::rows(*connection,
                       "SELECT command_index, work_session_id, command, raw_input, "
                       "submitted_command, normalized_command, normalization_confidence, "
                       "parser_version, raw_terminal_output, timestamp, ended_at, output, "
                       "output_bytes, output_truncated, output_lines, has_output, has_error, "
                       "has_warning FROM session_history_commands ORDER BY command_index");
}

void BM_SaveThroughDispatcher(benchmark::State& state) {
  auto app = bench::make_program_application(inventory().dir.data_dir());
  save_bare(inventory().dir.database_file().string());
  const std::vector<std::string> expected = stored_rows();
  if (const std::string answer = save_through_dispatcher(*app); answer != "null") {
    state.SkipWithError(answer.c_str());
    return;
  }
  if (stored_rows() != expected || expected.size() != kCommands) {
    state.SkipWithError("the dispatcher's save stores other rows than the bare loop's");
    return;
  }
  for (auto _ : state) {
    std::string answer = save_through_dispatcher(*app);
    benchmark::DoNotOptimize(answer);
  }
  state.SetItemsProcessed(state.iterations() * kCommands);
}

void BM_SaveBareTransaction(benchmark::State& state) {
  const std::string path = inventory().dir.database_file().string();
  for (auto _ : state) save_bare(path);
  state.SetItemsProcessed(state.iterations() * kCommands);
}

// A continuing save as the page makes it while a command's output comes in, in a recording
// that holds `commands` commands (each with about 500 bytes of output and 600 bytes of the
// stream): the stream's new part and the command under way, from its number. Each iteration
// adds one more part, as each save does.
struct ContinuedRecording {
  bench::FilledInventory* inventory = nullptr;
  std::uint64_t stream_bytes = 0;
};

std::string stream_piece(int index) {
  std::string piece = R"({"timestamp":"2024-05-01T10:00:01.000Z","direction":"output","data":"Gi0/)" +
                      std::to_string(index % 48) + R"(  up  up\r\n"})" "\n";
  piece.resize(600, ' ');
  return piece;
}

std::string continuing_command(int number, int iteration) {
  std::string output = "Gi0/" + std::to_string(number % 48) + " up up " + std::to_string(iteration);
  output.resize(500, '-');
  std::string out = R"({"workSessionId":"ws-bench","command":"show interfaces )" +
                    std::to_string(number) +
                    R"(","rawInput":"sh int","submittedCommand":"show interfaces",)"
                    R"("normalizedCommand":"show interfaces","normalizationConfidence":0.9,)"
                    R"("parserVersion":"1","rawTerminalOutput":"","timestamp":)"
                    R"("2024-05-01T10:00:01.000Z","output":)";
  append_json_string(out, output);
  out += R"(,"outputBytes":500,"outputTruncated":false})";
  return out;
}

std::string recording_json(const std::string& stream, const std::string& commands) {
  std::string out =
      R"({"id":"rec-bench","workSessionId":"ws-bench","deviceId":"core-r1","hostname":"core-r1",)"
      R"("managementIp":"10.0.0.1","vendor":"Nokia","role":"pe","location":"Lab",)"
      R"("startedAt":"2024-05-01T10:00:00.000Z","status":"active","rawTerminalStream":)";
  append_json_string(out, stream);
  return out + R"(,"commands":[)" + commands + "]}";
}

ContinuedRecording& continued_recording(int commands) {
  static std::map<int, ContinuedRecording> shared;
  ContinuedRecording& recording = shared[commands];
  if (recording.inventory) return recording;
  recording.inventory = new bench::FilledInventory([](SqliteConnection& connection) {
    testing::run(connection,
                 "INSERT INTO work_sessions (id, session_type, reference, status) "
                 "VALUES ('ws-bench', 'Troubleshooting', 'INC-1', 'Paused')");
  });
  std::string stream;
  std::string list;
  for (int i = 0; i < commands; ++i) {
    stream += stream_piece(i);
    list += (i > 0 ? "," : "") + continuing_command(i, 0);
  }
  // Stored as after a flood of output with no pause for a save: the first save whole, with
  // all the stream but its last piece, then one continuing save (which moves the stream out of
  // the recording's row).
  auto app = bench::make_program_application(recording.inventory->dir.data_dir());
  const std::string last = stream_piece(commands);
  for (const std::string& arguments :
       {R"({"session":)" + recording_json(stream, list) + "}",
        R"({"session":)" + recording_json(last, "") + R"(,"storedStreamBytes":)" +
            std::to_string(stream.size()) + R"(,"commandsFrom":)" + std::to_string(commands) +
            "}"}) {
    const std::string answer = answer_of(*app, arguments);
    if (answer != "null") {
      std::fprintf(stderr, "setup failed: %s\n", answer.c_str());
      std::exit(1);
    }
  }
  recording.stream_bytes = stream.size() + last.size();
  return recording;
}

void BM_ContinuingSave(benchmark::State& state) {
  const int commands = static_cast<int>(state.range(0));
  ContinuedRecording& recording = continued_recording(commands);
  auto app = bench::make_program_application(recording.inventory->dir.data_dir());
  int iteration = 0;
  for (auto _ : state) {
    ++iteration;
    const std::string piece = stream_piece(iteration);
    const std::string arguments =
        R"({"session":)" + recording_json(piece, continuing_command(commands - 1, iteration)) +
        R"(,"storedStreamBytes":)" + std::to_string(recording.stream_bytes) +
        R"(,"commandsFrom":)" + std::to_string(commands - 1) + "}";
    const std::string answer = answer_of(*app, arguments);
    if (answer != "null") {
      state.SkipWithError(answer.c_str());
      return;
    }
    recording.stream_bytes += piece.size();
  }
}

BENCHMARK(BM_ContinuingSave)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveBareTransaction)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveThroughDispatcher)->Unit(benchmark::kMillisecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) {
  return halvion::bench::run_benchmarks(argc, argv, [] {
    (void)halvion::recording();
    (void)halvion::continued_recording(10);
    (void)halvion::continued_recording(10000);
  });
}
