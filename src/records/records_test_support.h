// Helpers of the record tests: a whole document read by an in-place text reader, and a JSON
// value parsed from text for the value-tree readers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"
#include "records/json/json_value_reader.h"

namespace halvion::testing_support {

// Reads one whole document with `reader` (a read_..._from_text entry point): the value, then
// only blanks.
template <typename Reader>
auto read_whole_text(std::string_view text, Reader reader) -> decltype(reader(std::declval<JsonTextInput&>())) {
  JsonTextInput in(text);
  auto result = reader(in);
  if (!result.ok()) return result;
  Status end = in.expect_end();
  if (!end.ok()) return std::move(end).take_error();
  return result;
}

inline JsonValue json(std::string_view text) {
  Result<JsonValue> value = parse_json_value(text);
  if (!value.ok()) {
    ADD_FAILURE() << "test input is not JSON: " << value.error();
    return JsonValue();
  }
  return std::move(value).value();
}

// The keys of an object value in the order they come out when written.
inline std::vector<std::string> keys_of(const JsonValue& value) {
  std::vector<std::string> keys;
  for (const JsonMember& member : value.as_object()) keys.push_back(member.key);
  return keys;
}

}  // namespace halvion::testing_support
