// Writer primitives: the pieces of JSON text that record writers and the value writer append,
// field by field, to one growable buffer. Writing never fails.
//
// Layouts:
//   compact  no blank and no line break anywhere: {"a":1,"b":[]}
//   pretty   two blanks per level, ": " after a key, "[]" and "{}" inline when empty, and
//            no line feed after the outermost closing bracket.
//
// A record writer writes an object like this:
//   std::string out = make_json_buffer();
//   JsonContainerWriter object(out, JsonLayout::pretty, level, JsonContainer::object);
//   object.key("id");        append_json_string(out, record.id);
//   object.key("tags");      { JsonContainerWriter list(out, layout, object.inner_level(),
//                                                       JsonContainer::array); ... list.end(); }
//   object.end();
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvion {

enum class JsonLayout { compact, pretty };
enum class JsonContainer { object, array };

// The first capacity of every writer buffer.
inline constexpr std::size_t kJsonBufferInitialCapacity = 128;

// An empty buffer with the first capacity reserved.
std::string make_json_buffer();

// A JSON string between double quotes: `"` and `\` after a backslash; U+0008, U+0009,
// U+000A, U+000C, U+000D as \b \t \n \f \r; every other character below U+0020 as \u00xx
// (lower-case hex); everything else, the solidus, U+007F and non-ASCII included, as is.
void append_json_string(std::string& out, std::string_view text);
// The same without the two quotes: a long string literal written a piece at a time.
void append_json_string_content(std::string& out, std::string_view text);

// Integers in plain decimal.
void append_json_integer(std::string& out, std::int64_t value);
void append_json_unsigned(std::string& out, std::uint64_t value);

// A float from its shortest round-trip digits: 0.0, 2.0, 1000000.0, 12.34, 0.001234, 1e+16,
// 1.5e-7, 5e-324, -0.0; a value that is not finite is written as null.
void append_json_float(std::string& out, double value);
// The same layout for a finite value, without the null rule (inf and nan give "inf"/"nan");
// used where a float is described in a message.
std::string format_json_float(double value);

void append_json_bool(std::string& out, bool value);
void append_json_null(std::string& out);

// A line feed and two blanks per level.
void append_json_newline_indent(std::string& out, int level);

// Writes one object or array in either layout: it writes the opening bracket at once, the
// separators and indentation before each member, and the closing bracket on end(). The
// value of each member is appended by the caller right after key() / element().
class JsonContainerWriter {
 public:
  JsonContainerWriter(std::string& out, JsonLayout layout, int level, JsonContainer container);
  JsonContainerWriter(const JsonContainerWriter&) = delete;
  JsonContainerWriter& operator=(const JsonContainerWriter&) = delete;

  // Object member: separator, indentation, the key as a JSON string and ":" (": " pretty).
  void key(std::string_view key);
  // Array element: separator and indentation.
  void element();
  // The closing bracket, on its own line when pretty and not empty. Call exactly once.
  void end();

  // The level at which member values are written (for nested containers).
  int inner_level() const { return level_ + 1; }
  JsonLayout layout() const { return layout_; }

 private:
  void separate();

  std::string& out_;
  JsonLayout layout_;
  int level_;
  JsonContainer container_;
  bool empty_ = true;
};

}  // namespace halvion
