// The record-level messages that both reading roads (text and value) give, built only when a
// read fails. "invalid type: {what}, expected ..." comes from the core (json_describe.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "records/json/json_text_input.h"
#include "records/json/json_value.h"

namespace halvion {

// "invalid value: integer `{n}`, expected {kind}"
std::string invalid_integer_value_message(std::uint64_t n, std::string_view kind);
std::string invalid_integer_value_message(std::int64_t n, std::string_view kind);
// "invalid type: floating point `{x}`, expected {kind}"
std::string invalid_float_type_message(double x, std::string_view kind);
// "missing field `{key}`"
std::string missing_field_message(std::string_view key);
// "duplicate field `{key}`"
std::string duplicate_field_message(std::string_view key);
// "invalid length {i}, expected struct {record} with {n} elements" ("with 1 element")
std::string invalid_length_message(std::size_t position, std::string_view record,
                                   std::size_t field_count);
// "invalid length {n}, expected fewer elements in array"
std::string too_many_elements_message(std::size_t length);
// "invalid type: {kind}, expected {expected}" naming only the kind of JSON met (null,
// boolean, integer, floating point, string, sequence, map), never its value: the message of a
// field that holds a secret.
std::string invalid_type_without_value_message(const JsonToken& token, std::string_view expected);
std::string invalid_type_without_value_message(const JsonValue& value, std::string_view expected);
// "struct {record}", the expectation of a record.
std::string struct_expectation(std::string_view record);

}  // namespace halvion
