// The kinds a command parameter can have, and reading one from the JSON value under its key:
//   std::string                  text            a JSON string, exactly as sent
//   std::optional<std::string>   optional text   a string; null (or a missing key) is none
//   bool                         boolean         true or false
//   std::uint16_t, std::uint32_t integers        in range only ("expected u16" / "u32")
//   JsonValue                    JSON value      anything, null included
// The messages are the JSON reader's: "invalid type: {what}, expected a string",
// "invalid value: integer `70000`, expected u16", "invalid type: floating point `22.5`, ...".
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/result.h"
#include "records/json/json_describe.h"
#include "records/json/json_value.h"

namespace halvion {

template <typename T>
struct IsOptionalArgument : std::false_type {};
template <typename T>
struct IsOptionalArgument<std::optional<T>> : std::true_type {};

std::string invalid_integer_argument(const JsonValue& number, std::string_view expected);

template <typename T>
Result<T> read_argument_value(const JsonValue& value) {
  if constexpr (std::is_same_v<T, JsonValue>) {
    return value;
  } else if constexpr (IsOptionalArgument<T>::value) {
    if (value.is_null()) return T{};
    ASSIGN_OR_RETURN(auto inner, read_argument_value<typename T::value_type>(value));
    return T(std::move(inner));
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return make_error(invalid_type_message(value, "a string"));
    return value.as_string();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_bool()) return make_error(invalid_type_message(value, "a boolean"));
    return value.as_bool();
  } else {
    static_assert(std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::uint32_t>,
                  "not a command parameter kind");
    constexpr std::string_view expected = std::is_same_v<T, std::uint16_t> ? "u16" : "u32";
    if (!value.is_number() || value.number_kind() == JsonNumberKind::floating) {
      return make_error(invalid_type_message(value, expected));
    }
    if (value.number_kind() == JsonNumberKind::signed_integer ||
        value.as_unsigned() > std::numeric_limits<T>::max()) {
      return make_error(invalid_integer_argument(value, expected));
    }
    return static_cast<T>(value.as_unsigned());
  }
}

}  // namespace halvion
