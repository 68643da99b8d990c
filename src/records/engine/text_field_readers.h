// Small readers of the text form that hand-written readers and the records' named entry
// points share: skipping an unknown member's value, the next element of an array form, and
// the optional scalars ("null" gives none; a misspelt null is "expected ident").
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "records/engine/record_text_reader.h"
#include "records/json/json_text_input.h"

namespace halvion {

// Skips one whole JSON value of any depth at the reader's position (the value of a key the
// record does not have). Malformed JSON fails with its syntax message.
inline Status skip_json_value(JsonTextInput& in) { return in.skip_value(); }

// The next element of an array form, read by kind T: none when the array ends ("]" is next,
// not consumed), leaving the caller to take a default or fail with "invalid length ...".
// `first` is true for the element right after the "[".
template <typename T>
Result<std::optional<T>> read_next_array_element(JsonTextInput& in, bool first) {
  ASSIGN_OR_RETURN(bool more, in.next_array_element(first));
  if (!more) return std::optional<T>();
  ASSIGN_OR_RETURN(T value, read_kind_from_text<T>(in));
  return std::optional<T>(std::move(value));
}

inline Result<std::optional<std::string>> read_optional_text_from_text(JsonTextInput& in) {
  return read_kind_from_text<std::optional<std::string>>(in);
}

// A signed 64-bit integer or null ("expected i64").
inline Result<std::optional<std::int64_t>> read_optional_integer_from_text(JsonTextInput& in) {
  return read_kind_from_text<std::optional<std::int64_t>>(in);
}

// Any number, integers converted, or null ("expected f64").
inline Result<std::optional<double>> read_optional_float_from_text(JsonTextInput& in) {
  return read_kind_from_text<std::optional<double>>(in);
}

}  // namespace halvion
