// Fuzzes the record engine with arbitrary bytes, read as a few sample records (nested records,
// lists of records, aliases, optional and defaulted fields, a JSON-value field). Beyond "no
// crash, no hang, no read out of bounds" it checks what must hold for every input:
//   - every message from text carries the position suffix, no message from a value does;
//   - a record read from text reads back from its own compact and pretty text as the same
//     record;
//   - what the text road accepts, the value road (parse into a tree, then read) accepts too,
//     giving the same record: the text road is the stricter one (repeated keys, extra
//     elements), never the looser.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/engine/record.h"
#include "records/json/json_value_reader.h"

namespace halvion::fuzz {

struct Summary {
  std::int64_t lines = 0;
  bool truncated = false;
  bool operator==(const Summary&) const = default;
};

constexpr auto describe_record(const Summary*) {
  using R = Summary;
  return record_table<R>("Summary", required_field("lines", &R::lines),
                         defaulted_field("truncated", &R::truncated));
}

struct Entry {
  std::string id;
  std::optional<std::string> note;
  std::optional<std::uint16_t> port;
  std::vector<std::string> tags;
  std::optional<Summary> summary;
  double ratio = 0;
  std::optional<double> confidence;
  std::uint64_t total = 0;
  std::uint32_t count = 0;
  JsonValue payload;
  std::string mode;
  std::vector<Summary> summaries;
  bool operator==(const Entry&) const = default;
};

constexpr auto describe_record(const Entry*) {
  using R = Entry;
  return record_table<R>("Entry",
                         required_field("id", &R::id),
                         optional_field("note", &R::note),
                         optional_field("port", &R::port),
                         required_field("tags", &R::tags),
                         defaulted_field("summary", &R::summary),
                         defaulted_field("ratio", &R::ratio),
                         defaulted_field("confidence", &R::confidence).with_alias("conf"),
                         defaulted_field("total", &R::total),
                         defaulted_field("count", &R::count).with_alias("n"),
                         defaulted_field("payload", &R::payload),
                         defaulted_field("mode", &R::mode, "auto").with_alias("m"),
                         defaulted_field("summaries", &R::summaries));
}

void require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "record fuzz: %s\n", what);
    std::abort();
  }
}

bool all_digits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Ends in " at line {line} column {column}" (a message may quote input holding such words,
// so only the end counts).
bool has_position(std::string_view message) {
  const std::size_t line = message.rfind(" at line ");
  if (line == std::string_view::npos) return false;
  std::string_view rest = message.substr(line + 9);
  const std::size_t column = rest.find(" column ");
  return column != std::string_view::npos && all_digits(rest.substr(0, column)) &&
         all_digits(rest.substr(column + 8));
}

// NaN never equals itself; the writer turns it into null anyway, so compare what is written.
bool same_record(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  return record_to_compact_json(a) == record_to_compact_json(b);
}

void check_form(std::string_view input, JsonInputForm form) {
  Result<std::vector<Entry>> from_text = parse_record_document<std::vector<Entry>>(input, form);
  Result<JsonValue> value = parse_json_value(input, form);
  if (value.ok()) {
    Result<std::vector<Entry>> from_value = read_kind_from_json_value<std::vector<Entry>>(*value);
    if (!from_value.ok()) require(!has_position(from_value.error()), "value message with a position");
    if (from_text.ok()) {
      require(from_value.ok(), "the value road refused what the text road read");
      require(same_record(*from_text, *from_value), "the two roads read different records");
    }
  }
  if (!from_text.ok()) {
    require(has_position(from_text.error()), "text message without a position");
    return;
  }
  for (const std::string& text :
       {record_to_compact_json(*from_text), record_to_pretty_json(*from_text)}) {
    Result<std::vector<Entry>> again = parse_record_document<std::vector<Entry>>(text, form);
    require(again.ok(), "a written record does not read back");
    require(same_record(*again, *from_text), "a written record reads back as another");
  }
}

}  // namespace halvion::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  halvion::fuzz::check_form(input, halvion::JsonInputForm::text);
  halvion::fuzz::check_form(input, halvion::JsonInputForm::bytes);
  return 0;
}
