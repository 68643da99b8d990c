/*
 * Builds the wording that type-mismatch messages use for the JSON they met. Tokens from the text
 * reader and values from a tree have separate entry points, but both end in the same helpers for
 * booleans, numbers and strings, so the two sources give the same words. Arrays and objects are
 * named by kind without looking at their contents.
 */
#include "records/json/json_describe.h"

#include <string_view>

#include "base/utf8.h"
#include "records/json/json_writer.h"

namespace halvion {
namespace {

// Far longer than any text a reader names; a text argument of megabytes is quoted by its start.
constexpr std::size_t kDescribedStringLimit = 128;

// The text is cut before it is escaped, so the result can be longer than the limit: a kept quote
// takes two characters.
std::string describe_string(std::string_view whole) {
  const std::string text = echoed_prefix(whole, kDescribedStringLimit);
  std::string out = "string \"";
  for (char c : text) {
    switch (c) {
      case '"': out.append("\\\""); break;
      case '\\': out.append("\\\\"); break;
      case '\t': out.append("\\t"); break;
      case '\r': out.append("\\r"); break;
      case '\n': out.append("\\n"); break;
      // Other control characters and non-ASCII bytes go through unchanged, so this is message
      // text, not valid JSON.
      default: out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string describe_bool(bool b) { return b ? "boolean `true`" : "boolean `false`"; }

}  // namespace

// Each case opens a backtick that the shared line after the switch closes. A scanned -0 has the
// floating kind and is therefore not called an integer.
std::string describe_json_number(const JsonNumber& number) {
  std::string out;
  switch (number.kind) {
    case JsonNumberKind::unsigned_integer:
      out = "integer `";
      append_json_unsigned(out, number.unsigned_value);
      break;
    case JsonNumberKind::signed_integer:
      out = "integer `";
      append_json_integer(out, number.signed_value);
      break;
    case JsonNumberKind::floating:
      out = "floating point `";
      out.append(format_json_float(number.float_value));
      break;
  }
  out.push_back('`');
  return out;
}

// A string token may view the reader's reused decoding buffer, so it must be described before
// another string is read.
std::string describe_json_token(const JsonToken& token) {
  switch (token.kind) {
    case JsonKind::null: return "null";
    case JsonKind::boolean: return describe_bool(token.boolean);
    case JsonKind::number: return describe_json_number(token.number);
    case JsonKind::string: return describe_string(token.string);
    case JsonKind::array: return "sequence";
    case JsonKind::object: break;
  }
  return "map";
}

std::string describe_json_value(const JsonValue& value) {
  switch (value.kind()) {
    case JsonKind::null: return "null";
    case JsonKind::boolean: return describe_bool(value.as_bool());
    case JsonKind::number: return describe_json_number(JsonNumber::from_value(value));
    case JsonKind::string: return describe_string(value.as_string());
    case JsonKind::array: return "sequence";
    case JsonKind::object: break;
  }
  return "map";
}

// The expected text is added as given: a true token with "a string" yields: invalid type: boolean
// `true`, expected a string.
std::string invalid_type_message(const JsonToken& token, std::string_view expected) {
  std::string out = "invalid type: " + describe_json_token(token) + ", expected ";
  out.append(expected);
  return out;
}

std::string invalid_type_message(const JsonValue& value, std::string_view expected) {
  std::string out = "invalid type: " + describe_json_value(value) + ", expected ";
  out.append(expected);
  return out;
}

}  // namespace halvion
