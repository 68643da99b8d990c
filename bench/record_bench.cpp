// What reading declared records costs next to the JSON core: a document of a few MB holding a
// list of captured terminal commands (SessionHistoryCommandRecord: 14 fields with a nested
// summary) is
//   - scanned by the core alone (skip_value over the whole text: the floor of any reader),
//   - read into records from text by the engine, in place,
//   - parsed into a value tree by the core and then read into records from the value,
//   - written back as compact text by the engine.
// The figure that matters is the ratio of the record read to the scan (target: at most 1.5).
// Run: build/rel/bench/halvion_record_bench (Release; --benchmark_repetitions=5 on a busy
// machine).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench_main.h"
#include "records/engine/record.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value_reader.h"
#include "records/session_history_records.h"

namespace halvion {
namespace {

std::vector<SessionHistoryCommandRecord> make_records(int count) {
  std::vector<SessionHistoryCommandRecord> records;
  records.reserve(count);
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < count; ++i) {
    SessionHistoryCommandRecord r;
    if (i % 3 != 0) r.work_session_id = "ws-core-router-maintenance-" + std::to_string(i % 17);
    r.command = "show interfaces GigabitEthernet0/" + std::to_string(i % 48) + " | include rate";
    r.raw_input = r.command + "\r";
    r.submitted_command = r.command;
    r.normalized_command = "show interfaces gigabitethernet0/" + std::to_string(i % 48);
    if (i % 2 == 0) r.normalization_confidence = static_cast<double>(next() % 1000) / 997.0;
    r.parser_version = "capture-v2";
    int lines = 3 + static_cast<int>(next() % 6);
    for (int l = 0; l < lines; ++l) {
      r.output += "  5 minute input rate " + std::to_string(next() % 100000) +
                  " bits/sec, \"" + std::to_string(next() % 900) + "\" packets/sec\r\n\t";
    }
    r.output += "caf\xc3\xa9 \xe2\x86\x92 done";
    r.raw_terminal_output = r.output;
    r.timestamp = "2026-12-15T21:0" + std::to_string(i % 10) + ":13.512Z";
    if (i % 4 == 0) r.ended_at = "2026-12-15T21:0" + std::to_string(i % 10) + ":14.001Z";
    r.output_bytes = static_cast<std::int64_t>(r.output.size());
    r.output_truncated = (i % 7) == 0;
    if (i % 5 != 0) {
      r.output_summary = SessionCommandOutputSummary{lines, r.output_bytes, true, (i % 11) == 0,
                                                     false, r.output_truncated};
    }
    records.push_back(std::move(r));
  }
  return records;
}

const std::vector<SessionHistoryCommandRecord>& records() {
  static const auto* r = new std::vector<SessionHistoryCommandRecord>(make_records(5000));
  return *r;
}
const std::string& document() {
  static const auto* text = new std::string(record_to_compact_json(records()));
  return *text;
}

void report(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(document().size()) * state.iterations());
}

void BM_Scan_Core(benchmark::State& state) {
  for (auto _ : state) {
    JsonTextInput in(document());
    Status skipped = in.skip_value();
    benchmark::DoNotOptimize(skipped);
  }
  report(state);
}
BENCHMARK(BM_Scan_Core);

// Every token read and decoded by the core (strings unescaped, numbers converted) but kept
// nowhere: what reading costs before anything is stored.
Status walk_tokens(JsonTextInput& in) {
  ASSIGN_OR_RETURN(JsonToken token, in.read_token());
  if (token.kind == JsonKind::array) {
    in.advance();
    for (bool first = true;; first = false) {
      ASSIGN_OR_RETURN(bool more, in.next_array_element(first));
      if (!more) break;
      RETURN_IF_ERROR(walk_tokens(in));
    }
    in.close_array();
  } else if (token.kind == JsonKind::object) {
    in.advance();
    for (bool first = true;; first = false) {
      ASSIGN_OR_RETURN(bool more, in.next_object_key(first));
      if (!more) break;
      ASSIGN_OR_RETURN(std::string_view key, in.read_string());
      benchmark::DoNotOptimize(key);
      RETURN_IF_ERROR(in.read_colon());
      RETURN_IF_ERROR(walk_tokens(in));
    }
    in.close_object();
  } else {
    benchmark::DoNotOptimize(token);
  }
  return ok_status();
}

void BM_Tokens_Core(benchmark::State& state) {
  for (auto _ : state) {
    JsonTextInput in(document());
    Status walked = walk_tokens(in);
    benchmark::DoNotOptimize(walked);
  }
  report(state);
}
BENCHMARK(BM_Tokens_Core);

void BM_ReadRecords_FromText(benchmark::State& state) {
  for (auto _ : state) {
    Result<std::vector<SessionHistoryCommandRecord>> read =
        parse_record_text<std::vector<SessionHistoryCommandRecord>>(document());
    benchmark::DoNotOptimize(read);
  }
  report(state);
}
BENCHMARK(BM_ReadRecords_FromText);

void BM_ReadRecords_FromBytes(benchmark::State& state) {
  for (auto _ : state) {
    Result<std::vector<SessionHistoryCommandRecord>> read =
        parse_record_bytes<std::vector<SessionHistoryCommandRecord>>(document());
    benchmark::DoNotOptimize(read);
  }
  report(state);
}
BENCHMARK(BM_ReadRecords_FromBytes);

void BM_ReadRecords_ViaValueTree(benchmark::State& state) {
  for (auto _ : state) {
    Result<JsonValue> value = parse_json_value(document());
    Result<std::vector<SessionHistoryCommandRecord>> read =
        read_kind_from_json_value<std::vector<SessionHistoryCommandRecord>>(*value);
    benchmark::DoNotOptimize(read);
  }
  report(state);
}
BENCHMARK(BM_ReadRecords_ViaValueTree);

void BM_WriteRecords_Compact(benchmark::State& state) {
  for (auto _ : state) {
    std::string text = record_to_compact_json(records());
    benchmark::DoNotOptimize(text);
  }
  report(state);
}
BENCHMARK(BM_WriteRecords_Compact);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) {
  // The document is built once, outside what is measured.
  return halvion::bench::run_benchmarks(argc, argv, [] { halvion::document(); });
}
