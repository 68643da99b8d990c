/*
 * Builds the wording of reading errors as plain strings without a position, so the value reader
 * and the text reader can share them. Number conversion and the type checks pass in the expected
 * kind, and records supply theirs through struct_expectation().
 */
#include "records/engine/record_messages.h"

#include "records/json/json_writer.h"

namespace halvion {

// Separate overloads keep both ends of the range exact: large unsigned values do not turn
// negative, and -1 prints as -1. For 70000 read into a u16 the text is "invalid value: integer
// `70000`, expected u16".
std::string invalid_integer_value_message(std::uint64_t n, std::string_view kind) {
  return "invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(kind);
}

std::string invalid_integer_value_message(std::int64_t n, std::string_view kind) {
  return "invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(kind);
}

std::string invalid_float_type_message(double x, std::string_view kind) {
  return "invalid type: floating point `" + format_json_float(x) + "`, expected " +
         std::string(kind);
}

std::string missing_field_message(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field_message(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

// For a three-field record given a two-element array, position is 2 and field_count is 3.
std::string invalid_length_message(std::size_t position, std::string_view record,
                                   std::size_t field_count) {
  return "invalid length " + std::to_string(position) + ", expected struct " +
         std::string(record) + " with " + std::to_string(field_count) +
         (field_count == 1 ? " element" : " elements");
}

std::string too_many_elements_message(std::size_t length) {
  return "invalid length " + std::to_string(length) + ", expected fewer elements in array";
}

namespace {

// The floating flag matters for numbers only; an object leaves the switch and becomes "map".
std::string_view kind_word(JsonKind kind, bool floating) {
  switch (kind) {
    case JsonKind::null: return "null";
    case JsonKind::boolean: return "boolean";
    case JsonKind::number: return floating ? "floating point" : "integer";
    case JsonKind::string: return "string";
    case JsonKind::array: return "sequence";
    case JsonKind::object: break;
  }
  return "map";
}

std::string invalid_kind_message(std::string_view kind, std::string_view expected) {
  return "invalid type: " + std::string(kind) + ", expected " + std::string(expected);
}

}  // namespace

// Takes only the kind from the token, so a secret's value cannot reach the message.
std::string invalid_type_without_value_message(const JsonToken& token, std::string_view expected) {
  const bool floating =
      token.kind == JsonKind::number && token.number.kind == JsonNumberKind::floating;
  return invalid_kind_message(kind_word(token.kind, floating), expected);
}

std::string invalid_type_without_value_message(const JsonValue& value, std::string_view expected) {
  const bool floating = value.is_number() && value.number_kind() == JsonNumberKind::floating;
  return invalid_kind_message(kind_word(value.kind(), floating), expected);
}

std::string struct_expectation(std::string_view record) {
  return "struct " + std::string(record);
}

}  // namespace halvion
