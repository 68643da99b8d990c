// Helpers of the request tests: arguments written as JSON text, a fixture edited member by
// member, and a table of inputs with the message each must give.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/json/json_value.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"

namespace halvion::requests_testing {

inline JsonValue json(std::string_view text) {
  Result<JsonValue> value = parse_json_value(text);
  if (!value.ok()) {
    ADD_FAILURE() << "test input is not JSON: " << value.error() << ": " << text;
    return JsonValue();
  }
  return std::move(value).value();
}

// The object `base` with the members of the object `changes` set over it and the keys
// `removed` taken out.
inline JsonValue edited(std::string_view base, std::string_view changes,
                        std::initializer_list<std::string_view> removed = {}) {
  JsonValue value = json(base);
  const JsonValue overrides = json(changes);
  for (const JsonMember& member : overrides.as_object()) {
    value.as_object().set(member.key, member.value);
  }
  for (std::string_view key : removed) value.as_object().erase(key);
  return value;
}

// The record read, or an empty one with the failure reported (a read that must succeed).
template <typename R>
R read_or_fail(Result<R> result) {
  if (!result.ok()) {
    ADD_FAILURE() << "read failed: " << result.error();
    return R{};
  }
  return std::move(result).value();
}

struct ReadCase {
  JsonValue input;
  std::string message;  // empty: the read succeeds
};

// Runs every case through `read` (a read_..._from_json_value entry point).
template <typename R>
void expect_reads(const std::vector<ReadCase>& cases, Result<R> (*read)(const JsonValue&)) {
  for (const ReadCase& c : cases) {
    Result<R> result = read(c.input);
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << write_json_compact(c.input) << ": " << result.error();
    } else if (result.ok()) {
      ADD_FAILURE() << write_json_compact(c.input) << " was read; expected: " << c.message;
    } else {
      EXPECT_EQ(result.error(), c.message) << write_json_compact(c.input);
    }
  }
}

}  // namespace halvion::requests_testing
