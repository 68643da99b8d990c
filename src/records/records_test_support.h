// Helpers of the record tests: a whole document read by an in-place text reader, a JSON
// value parsed from text for the value-tree readers, and tables of reads with the outcome
// each must give.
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

// A read and what it must give: an empty message means the read succeeds.
struct ReadCase {
  std::string json;
  std::string message;
};

// Every case through `read`, a reader of JSON text: success, or failure with the exact message.
template <typename R>
void expect_cases(const std::vector<ReadCase>& cases, Result<R> (*read)(std::string_view)) {
  for (const ReadCase& c : cases) {
    Result<R> result = read(c.json);
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << c.json << ": " << result.error();
    } else {
      EXPECT_FALSE(result.ok()) << c.json;
      EXPECT_EQ(result.error(), c.message) << c.json;
    }
  }
}

// The same for a reader of a JSON value: each case's text is parsed into the value first.
template <typename R>
void expect_cases(const std::vector<ReadCase>& cases, Result<R> (*read)(const JsonValue&)) {
  for (const ReadCase& c : cases) {
    Result<JsonValue> value = parse_json_value(c.json);
    ASSERT_TRUE(value.ok()) << c.json;
    Result<R> result = read(*value);
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << c.json << ": " << result.error();
    } else {
      EXPECT_FALSE(result.ok()) << c.json;
      EXPECT_EQ(result.error(), c.message) << c.json;
    }
  }
}

}  // namespace halvion::testing_support
