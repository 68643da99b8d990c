#include "cloud/raw_stream_redaction.h"

#include <cstddef>
#include <optional>
#include <string>

#include "records/json/json_value.h"
#include "records/json/json_value_reader.h"

namespace halvion {
namespace {

constexpr char kEsc = '\x1b';

struct StreamChunk {
  std::string direction;
  std::string data;
};

// The stream line as a chunk: an object of exactly the three texts the page writes.
std::optional<StreamChunk> read_chunk(std::string_view line) {
  if (line.empty() || line.front() != '{') return std::nullopt;
  Result<JsonValue> value = parse_json_value(line);
  if (!value.ok() || !value->is_object() || value->as_object().size() != 3) return std::nullopt;
  const JsonObject& object = value->as_object();
  const JsonValue* timestamp = object.find("timestamp");
  const JsonValue* direction = object.find("direction");
  const JsonValue* data = object.find("data");
  if (!timestamp || !direction || !data || !timestamp->is_string() || !direction->is_string() ||
      !data->is_string()) {
    return std::nullopt;
  }
  return StreamChunk{direction->as_string(), data->as_string()};
}

// Where the escape sequence starting at `pos` (an ESC) ends: CSI up to its final byte, OSC up
// to BEL or ST, otherwise ESC and one byte.
std::size_t escape_end(std::string_view data, std::size_t pos) {
  std::size_t i = pos + 1;
  if (i >= data.size()) return i;
  if (data[i] == '[') {
    for (++i; i < data.size(); ++i) {
      const auto byte = static_cast<unsigned char>(data[i]);
      if (byte >= 0x40 && byte <= 0x7e) return i + 1;
    }
    return i;
  }
  if (data[i] == ']') {
    for (++i; i < data.size(); ++i) {
      if (data[i] == '\a') return i + 1;
      if (data[i] == kEsc && i + 1 < data.size() && data[i + 1] == '\\') return i + 2;
    }
    return i;
  }
  return i + 1;
}

void drop_last_character(std::string& text) {
  // Back over UTF-8 continuation bytes to the character's first byte.
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((byte & 0xc0) != 0x80) return;
  }
}

// The lines of one direction as its chunks arrive, gathered into two texts of one line each:
// as edited (backspaces and line kills applied) and as typed (every printable byte, also those
// taken back).
class LineJoiner {
 public:
  void feed(std::string_view data) {
    std::size_t i = 0;
    while (i < data.size()) {
      const char c = data[i];
      if (c == '\r' || c == '\n') {
        close_line();
        ++i;
        continue;
      }
      if (c == kEsc) {
        i = escape_end(data, i);
        continue;
      }
      if (c == '\b' || c == '\x7f') {
        drop_last_character(line_);
      } else if (c == '\x15' || c == '\x03') {  // Ctrl-U, Ctrl-C: the line starts over
        line_.clear();
      } else if (static_cast<unsigned char>(c) >= 0x20) {
        line_.push_back(c);
        typed_.push_back(c);
      }
      ++i;
    }
  }

  bool is_sensitive(const SensitiveTextRedactor& redactor) {
    close_line();
    return redactor.is_sensitive(edited_) || redactor.is_sensitive(typed_);
  }

 private:
  void close_line() {
    edited_ += line_;
    edited_.push_back('\n');
    typed_.push_back('\n');
    line_.clear();
  }

  std::string line_;  // the current line as edited
  std::string edited_;
  std::string typed_;
};

}  // namespace

bool raw_terminal_stream_is_sensitive(std::string_view stream,
                                      const SensitiveTextRedactor& redactor) {
  if (redactor.is_sensitive(stream)) return true;
  LineJoiner input;
  LineJoiner output;
  std::size_t start = 0;
  while (start < stream.size()) {
    std::size_t end = stream.find('\n', start);
    if (end == std::string_view::npos) end = stream.size();
    if (std::optional<StreamChunk> chunk = read_chunk(stream.substr(start, end - start))) {
      (chunk->direction == "input" ? input : output).feed(chunk->data);
    }
    start = end + 1;
  }
  return input.is_sensitive(redactor) || output.is_sensitive(redactor);
}

}  // namespace halvion
