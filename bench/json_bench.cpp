// Reading and writing a document of a few MB made of record-like objects (captured terminal
// commands with their output), by the JSON core and by nlohmann::json on the same text in
// the same run. Run: build/rel/bench/halvion_json_bench (a Release build gives the figures
// worth quoting; --benchmark_repetitions=5 on a busy machine); each benchmark reports MB/s
// of JSON text.
#include <benchmark/benchmark.h>


#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_main.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"
#include "records/json/json_writer.h"

namespace halvion {
namespace {

// A record as a record writer sees it: plain fields, written field by field.
struct CommandRecord {
  std::string id;
  std::string work_session_id;
  std::string command;
  std::string output;
  std::string timestamp;
  std::int64_t output_bytes;
  double confidence;
  bool truncated;
  std::vector<std::string> tags;
  std::int64_t output_lines;
  bool has_error;
};

// The seed is fixed and the other variation comes from i, so a build measures the same document in
// each run. Adding, removing or moving a next() call shifts every later draw and so changes the
// text being timed.
std::vector<CommandRecord> make_records(int count) {
  std::vector<CommandRecord> records;
  records.reserve(count);
  std::uint32_t seed = 12345;
  // The multiplication wraps modulo 2^32, which is well defined for unsigned types. The shift
  // drops the low eight bits, which repeat with short periods in a generator of this kind, and
  // leaves values below 2^24.
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (int i = 0; i < count; ++i) {
    CommandRecord r;
    r.id = "history-" + std::to_string(i) + "-3f2a9c1e-77b4-4c1d-9e0a-" + std::to_string(next());
    r.work_session_id = "ws-core-router-maintenance-" + std::to_string(i % 17);
    r.command = "show interfaces GigabitEthernet0/" + std::to_string(i % 48) + " | include rate";
    r.output.clear();
    // Three to eight lines: a draw whose remainder is 5 gives 3 + 5 = 8.
    int lines = 3 + static_cast<int>(next() % 6);
    for (int l = 0; l < lines; ++l) {
      // The quotes, carriage return, newline and tab must be escaped in JSON, so readers have to
      // unescape these strings and writers cannot copy them whole.
      r.output += "  5 minute input rate " + std::to_string(next() % 100000) +
                  " bits/sec, \"" + std::to_string(next() % 900) + "\" packets/sec\r\n\t";
    }
    // Adds a two-byte and a three-byte UTF-8 character, so the strings are not pure ASCII. The
    // space before "done" also ends the hex escape; without it the d would be read as another hex
    // digit.
    r.output += "caf\xc3\xa9 \xe2\x86\x92 done";
    // A single digit follows the 0, so the minute keeps two digits: i = 23 gives 21:03.
    r.timestamp = "2026-12-15T21:0" + std::to_string(i % 10) + ":13.512Z";
    // Taken once the output is complete, and counted in bytes, so the accented letter counts as
    // two.
    r.output_bytes = static_cast<std::int64_t>(r.output.size());
    // 997 is prime, so nearly all quotients have no short decimal form and make number conversion
    // do real work. The range is 0 to 999/997, slightly above 1.
    r.confidence = static_cast<double>(next() % 1000) / 997.0;
    r.truncated = (i % 7) == 0;
    r.tags = {"core", "bgp", "site-" + std::to_string(i % 5)};
    r.output_lines = lines;
    r.has_error = (i % 11) == 0;
    records.push_back(std::move(r));
  }
  return records;
}

// Appends one object to out at the given depth. Each key() is followed by exactly one value; the
// container writers and the append functions share the same buffer, so call order is text order.
void write_record(std::string& out, const CommandRecord& r, JsonLayout layout, int level) {
  JsonContainerWriter o(out, layout, level, JsonContainer::object);
  o.key("id"); append_json_string(out, r.id);
  o.key("workSessionId"); append_json_string(out, r.work_session_id);
  o.key("command"); append_json_string(out, r.command);
  o.key("output"); append_json_string(out, r.output);
  o.key("timestamp"); append_json_string(out, r.timestamp);
  o.key("outputBytes"); append_json_integer(out, r.output_bytes);
  o.key("normalizationConfidence"); append_json_float(out, r.confidence);
  o.key("outputTruncated"); append_json_bool(out, r.truncated);
  o.key("tags");
  {
    // The key is written before this array starts, and the block ends the inner writer before o is
    // used again. inner_level() hands down the depth that the pretty layout needs.
    JsonContainerWriter tags(out, layout, o.inner_level(), JsonContainer::array);
    for (const std::string& tag : r.tags) {
      tags.element();
      append_json_string(out, tag);
    }
    tags.end();
  }
  o.key("outputSummary");
  {
    JsonContainerWriter s(out, layout, o.inner_level(), JsonContainer::object);
    s.key("outputLines"); append_json_integer(out, r.output_lines);
    s.key("hasError"); append_json_bool(out, r.has_error);
    // Null in each record, so the document also exercises that literal.
    s.key("endedAt"); append_json_null(out);
    s.end();
  }
  o.end();
}

// The list sits at level 0 and each record one level in. This both produces the shared document
// and is itself the work timed by the field-by-field benchmark.
std::string write_records(const std::vector<CommandRecord>& records, JsonLayout layout) {
  std::string out = make_json_buffer();
  JsonContainerWriter list(out, layout, 0, JsonContainer::array);
  for (const CommandRecord& r : records) {
    list.element();
    write_record(out, r, layout, list.inner_level());
  }
  list.end();
  return out;
}

// Built on the first call and deliberately not deleted, so no destructor runs at exit. The
// accessors below chain: the first tree() call builds document(), which in turn builds records().
const std::vector<CommandRecord>& records() {
  static const auto* r = new std::vector<CommandRecord>(make_records(5000));
  return *r;
}
const std::string& document() {
  static const auto* text = new std::string(write_records(records(), JsonLayout::compact));
  return *text;
}
const JsonValue& tree() {
  static const auto* value = new JsonValue(parse_json_value(document()).value());
  return *value;
}
const nlohmann::json& nlohmann_tree() {
  // Parsed from the same text as tree(), so both libraries write out equal data. parse() throws on
  // malformed input.
  static const auto* value = new nlohmann::json(nlohmann::json::parse(document()));
  return *value;
}

// bytes is the size for one iteration and is multiplied by the iteration count here. doc_MB is the
// compact document in units of 1,000,000 bytes, even for pretty writes, whose throughput counts
// their own longer text.
void report(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["doc_MB"] = static_cast<double>(document().size()) / 1e6;
}

// Times `read` over the document.
template <typename Read>
void measure_read(benchmark::State& state, Read read) {
  // The result is destroyed at the end of each pass, so freeing a parsed tree is part of the
  // measured time.
  for (auto _ : state) {
    auto result = read(document());
    benchmark::DoNotOptimize(result);
  }
  report(state, document().size());
}

// Times `write`, reporting MB/s of the text it writes.
template <typename Write>
void measure_write(benchmark::State& state, Write write) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = write();
    // The last size stands for all passes, since write() yields the same text each time.
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  report(state, bytes);
}

void BM_Read_Halvion_ValueTree(benchmark::State& state) {
  measure_read(state, [](const std::string& text) { return parse_json_value(text); });
}

void BM_Read_Halvion_ValueTreeBytesForm(benchmark::State& state) {
  measure_read(state, [](const std::string& text) {
    return parse_json_value(text, JsonInputForm::bytes);
  });
}

// The core's tokenizer alone: what a record reader costs at the least.
void BM_Read_Halvion_ScanOnly(benchmark::State& state) {
  measure_read(state, [](const std::string& text) {
    // A fresh input per pass, because skip_value moves through the text and has to start at its
    // beginning.
    JsonTextInput in(text);
    return in.skip_value();
  });
}

void BM_Read_Nlohmann(benchmark::State& state) {
  measure_read(state, [](const std::string& text) { return nlohmann::json::parse(text); });
}

void BM_Write_Halvion_CompactFromTree(benchmark::State& state) {
  measure_write(state, [] { return write_json_compact(tree()); });
}

void BM_Write_Halvion_CompactFieldByField(benchmark::State& state) {
  // Goes straight from the structs to text with no value tree; set beside the tree version, it
  // shows what walking a tree costs.
  measure_write(state, [] { return write_records(records(), JsonLayout::compact); });
}

void BM_Write_Nlohmann_Compact(benchmark::State& state) {
  // nlohmann::json keeps object keys sorted by default, so its keys come out in another order than
  // write_record gives them.
  measure_write(state, [] { return nlohmann_tree().dump(); });
}

void BM_Write_Halvion_PrettyFromTree(benchmark::State& state) {
  measure_write(state, [] { return write_json_pretty(tree()); });
}

void BM_Write_Nlohmann_Pretty(benchmark::State& state) {
  // An argument of 2 means two spaces per level with line breaks; dump() without one writes a
  // single line.
  measure_write(state, [] { return nlohmann_tree().dump(2); });
}

BENCHMARK(BM_Read_Halvion_ValueTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Halvion_ValueTreeBytesForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Halvion_ScanOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Halvion_CompactFromTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Halvion_CompactFieldByField)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Nlohmann_Compact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Halvion_PrettyFromTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write_Nlohmann_Pretty)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace halvion

int main(int argc, char** argv) { return halvion::bench::run_benchmarks(argc, argv); }
