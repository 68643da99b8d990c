// The value kinds a field can have, told apart by the member's C++ type, with the word each
// kind has in "invalid type: ..., expected {expectation}" and the range rules of numbers that
// both reading roads share.
//
//   std::string                  text          "a string"
//   std::string_view             text, written only: a record that views the row it was read
//                                from until it is written (never read into)
//   SecretString                 text holding a secret: "a string"; a value of the wrong kind
//                                is named by its kind only, never quoted
//   bool                         boolean       "a boolean"
//   std::int64_t                 i64           "i64"
//   std::uint16_t / 32 / 64      u16/u32/u64   "u16" / "u32" / "u64"
//   double                       f64           "f64"
//   std::optional<X>             optional X    (that of X; null gives none)
//   std::vector<X>               list of X     "a sequence"
//   a described record R         record        "struct R"
//   JsonValue                    JSON value    (everything is accepted)
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/result.h"
#include "base/secret_string.h"
#include "records/engine/record_messages.h"
#include "records/engine/record_table.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"

namespace halvion {

template <typename T>
struct IsStdVector : std::false_type {};
template <typename T>
struct IsStdVector<std::vector<T>> : std::true_type {};

template <typename T>
inline constexpr bool kIsIntegerKind =
    std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint16_t> ||
    std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::uint64_t>;

template <typename T>
inline constexpr bool kIsNumberKind = kIsIntegerKind<T> || std::is_same_v<T, double>;

// The expectation of a scalar, list or JSON-value kind; records use struct_expectation().
template <typename T>
constexpr std::string_view scalar_expectation() {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, SecretString>) return "a string";
  else if constexpr (std::is_same_v<T, bool>) return "a boolean";
  else if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
  else if constexpr (std::is_same_v<T, std::uint16_t>) return "u16";
  else if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  else if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
  else if constexpr (std::is_same_v<T, double>) return "f64";
  else if constexpr (IsStdVector<T>::value) return "a sequence";
  else return "";
}

template <typename T>
std::string expectation_of() {
  if constexpr (IsStdOptional<T>::value) {
    return expectation_of<typename T::value_type>();
  } else if constexpr (DescribedRecord<T>) {
    return struct_expectation(kRecordTable<T>.name);
  } else {
    return std::string(scalar_expectation<T>());
  }
}

// A number of the value tree in the form the text reader gives numbers.
inline JsonNumber json_number_of(const JsonValue& value) {
  JsonNumber number;
  number.kind = value.number_kind();
  switch (number.kind) {
    case JsonNumberKind::unsigned_integer: number.unsigned_value = value.as_unsigned(); break;
    case JsonNumberKind::signed_integer: number.signed_value = value.as_signed(); break;
    case JsonNumberKind::floating: number.float_value = value.as_float(); break;
  }
  return number;
}

// Converts a number to the field's numeric kind by the range rules: an integer outside the
// kind's range is "invalid value: integer `{n}`", a float where an integer is wanted is
// "invalid type: floating point `{x}`"; f64 takes every number.
template <typename T>
Status number_into(const JsonNumber& number, T& out) {
  static_assert(kIsNumberKind<T>);
  if constexpr (std::is_same_v<T, double>) {
    switch (number.kind) {
      case JsonNumberKind::unsigned_integer: out = static_cast<double>(number.unsigned_value); break;
      case JsonNumberKind::signed_integer: out = static_cast<double>(number.signed_value); break;
      case JsonNumberKind::floating: out = number.float_value; break;
    }
    return ok_status();
  } else {
    constexpr std::string_view kind = scalar_expectation<T>();
    switch (number.kind) {
      case JsonNumberKind::unsigned_integer:
        if (number.unsigned_value > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
          return make_error(invalid_integer_value_message(number.unsigned_value, kind));
        }
        out = static_cast<T>(number.unsigned_value);
        return ok_status();
      case JsonNumberKind::signed_integer:
        if constexpr (std::is_signed_v<T>) {
          out = static_cast<T>(number.signed_value);
          return ok_status();
        } else {
          return make_error(invalid_integer_value_message(number.signed_value, kind));
        }
      case JsonNumberKind::floating:
        break;
    }
    return make_error(invalid_float_type_message(number.float_value, kind));
  }
}

}  // namespace halvion
