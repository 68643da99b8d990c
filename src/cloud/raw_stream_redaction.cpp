#include "cloud/raw_stream_redaction.h"

#include <cstddef>
#include <vector>

#include "records/json/json_value.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_writer.h"

namespace halvion {
namespace {

constexpr char kEsc = '\x1b';

// One line of the stream that is a chunk of the page.
struct StreamChunk {
  std::string timestamp;
  std::string direction;
  std::string data;
};

// A stretch of one chunk's data that belongs to one line (line ends are never in a piece).
struct Piece {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t line = 0;  // index into the sensitivity of every line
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
  return StreamChunk{timestamp->as_string(), direction->as_string(), data->as_string()};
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

// The lines of one direction as its chunks arrive.
class LineJoiner {
 public:
  LineJoiner(const SensitiveTextRedactor& redactor, std::vector<bool>& sensitive)
      : redactor_(redactor), sensitive_(sensitive) {
    open_line();
  }

  // Cuts `data` into pieces of its lines; the pieces of the chunk go to `pieces`.
  void feed(std::string_view data, std::vector<Piece>& pieces) {
    std::size_t piece_start = 0;
    std::size_t i = 0;
    while (i < data.size()) {
      const char c = data[i];
      if (c == '\r' || c == '\n') {
        if (i > piece_start) pieces.push_back({piece_start, i, line_});
        close_line();
        open_line();
        piece_start = ++i;
        continue;
      }
      if (c == kEsc) {
        i = escape_end(data, i);
        continue;
      }
      if (c == '\b' || c == '\x7f') {
        drop_last_character(edited_);
      } else if (c == '\x15' || c == '\x03') {  // Ctrl-U, Ctrl-C: the line starts over
        edited_.clear();
      } else if (static_cast<unsigned char>(c) >= 0x20) {
        edited_.push_back(c);
        typed_.push_back(c);
      }
      ++i;
    }
    if (data.size() > piece_start) pieces.push_back({piece_start, data.size(), line_});
  }

  void finish() { close_line(); }

 private:
  void open_line() {
    line_ = sensitive_.size();
    sensitive_.push_back(false);
    edited_.clear();
    typed_.clear();
  }

  void close_line() {
    sensitive_[line_] = redactor_.is_sensitive(edited_) || redactor_.is_sensitive(typed_);
  }

  const SensitiveTextRedactor& redactor_;
  std::vector<bool>& sensitive_;
  std::size_t line_ = 0;
  std::string edited_;  // with backspaces and line kills applied
  std::string typed_;   // every printable byte, also those taken back
};

void append_chunk_line(std::string& out, const StreamChunk& chunk, std::string_view data) {
  // The page's own member order.
  out += "{\"timestamp\":";
  append_json_string(out, chunk.timestamp);
  out += ",\"direction\":";
  append_json_string(out, chunk.direction);
  out += ",\"data\":";
  append_json_string(out, data);
  out += '}';
}

}  // namespace

std::optional<std::string> redact_raw_terminal_stream(std::string_view stream,
                                                      const SensitiveTextRedactor& redactor) {
  // Pass 1: the stream's lines, its chunks and the pieces of every chunk.
  struct StreamLine {
    std::string_view text;
    std::optional<StreamChunk> chunk;
    std::size_t first_piece = 0;
    std::size_t piece_count = 0;
  };
  std::vector<StreamLine> lines;
  std::vector<Piece> pieces;
  std::vector<bool> sensitive;
  LineJoiner input(redactor, sensitive);
  LineJoiner output(redactor, sensitive);
  std::size_t start = 0;
  while (start < stream.size()) {
    std::size_t end = stream.find('\n', start);
    if (end == std::string_view::npos) end = stream.size();
    StreamLine line{stream.substr(start, end - start), read_chunk(stream.substr(start, end - start))};
    if (line.chunk) {
      line.first_piece = pieces.size();
      (line.chunk->direction == "input" ? input : output).feed(line.chunk->data, pieces);
      line.piece_count = pieces.size() - line.first_piece;
    }
    lines.push_back(std::move(line));
    start = end + 1;
  }
  input.finish();
  output.finish();

  // Pass 2: write the stream again only when something is replaced.
  bool changed = false;
  std::string out;
  out.reserve(stream.size());
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const StreamLine& line = lines[n];
    if (n > 0) out.push_back('\n');
    if (!line.chunk) {
      const bool replaced = redactor.is_sensitive(line.text);
      changed = changed || replaced;
      out += replaced ? std::string_view(kRedactedSensitiveText) : line.text;
      continue;
    }
    const std::string& data = line.chunk->data;
    std::string redacted;
    std::size_t copied = 0;
    bool replaced = false;
    for (std::size_t p = line.first_piece; p < line.first_piece + line.piece_count; ++p) {
      if (!sensitive[pieces[p].line]) continue;
      redacted.append(data, copied, pieces[p].begin - copied);
      redacted += kRedactedSensitiveText;
      copied = pieces[p].end;
      replaced = true;
    }
    if (!replaced) {
      out += line.text;
      continue;
    }
    redacted.append(data, copied);
    append_chunk_line(out, *line.chunk, redacted);
    changed = true;
  }
  if (!changed) return std::nullopt;
  if (!stream.empty() && stream.back() == '\n') out.push_back('\n');
  return out;
}

}  // namespace halvion
