// The kinds a command parameter can have, and reading one from the JSON value under its key,
// by the record engine's rules for reading a kind from a value:
//   std::string                  text            a JSON string, exactly as sent
//   std::optional<std::string>   optional text   a string; null (or a missing key) is none
//   bool                         boolean         true or false
//   std::uint16_t, std::uint32_t integers        in range only ("expected u16" / "u32")
//   JsonValue                    JSON value      anything, null included
//   a described record R         request record  object or array form ("struct R")
// The messages are the reader's: "invalid type: {what}, expected a string",
// "invalid value: integer `70000`, expected u16", "missing field `{key}`", ...
#pragma once

#include <optional>
#include <type_traits>

#include "base/result.h"
#include "records/engine/record.h"
#include "records/json/json_value.h"

namespace halvion {

template <typename T>
struct IsOptionalArgument : std::false_type {};
template <typename T>
struct IsOptionalArgument<std::optional<T>> : std::true_type {};

template <typename T>
Result<T> read_argument_value(const JsonValue& value) {
  return read_kind_from_json_value<T>(value);
}

}  // namespace halvion
