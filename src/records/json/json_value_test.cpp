/*
 * Checks the value tree's rules through its public interface: key order and replacement, both
 * sorting routes of from_members, number kinds and equality, and the wording of descriptions. Some
 * cases compare compact written text, so they depend on the writer too.
 */
#include "records/json/json_value.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/json/json_describe.h"
#include "records/json/json_value_writer.h"

namespace halvion {
namespace {

std::vector<std::string> keys_of(const JsonObject& object) {
  std::vector<std::string> keys;
  for (const JsonMember& m : object) keys.push_back(m.key);
  return keys;
}

TEST(JsonValueTest, ObjectKeysInByteOrderAndSetReplaces) {
  JsonObject object;
  // As bytes, N is 0x4E, Z is 0x5A, _ is 0x5F and a is 0x61, so displayName comes before
  // display_name. The 0xC3 key goes last only under unsigned comparison; as signed chars it would
  // lead.
  for (const char* key : {"display_name", "displayName", "b", "a", "ab", "\xc3\xa9", "Z", "_"}) {
    object.set(key, 1);
  }
  object.set("a", "again");
  EXPECT_EQ(keys_of(object), (std::vector<std::string>{"Z", "_", "a", "ab", "b", "displayName",
                                                       "display_name", "\xc3\xa9"}));
  ASSERT_NE(object.find("a"), nullptr);
  EXPECT_EQ(object.find("a")->as_string(), "again");
  EXPECT_EQ(object.find("missing"), nullptr);
  EXPECT_TRUE(object.erase("ab"));
  EXPECT_FALSE(object.erase("ab"));
  // Eight distinct keys went in, the second a only replaced a value, and one erase succeeded.
  EXPECT_EQ(object.size(), 7u);
}

TEST(JsonValueTest, FromMembersSortsAndKeepsTheLaterOfRepeatedKeys) {
  JsonObject object = JsonObject::from_members(
      {{"b", 1}, {"a", 2}, {"b", 3}, {"c", 4}, {"a", 5}});
  EXPECT_EQ(write_json_compact(JsonValue(object)), R"({"a":5,"b":3,"c":4})");

  // Large objects take another sort; keys k39..k00 twice, the second round must win.
  std::vector<JsonMember> many;
  for (int round = 0; round < 2; ++round) {
    for (int i = 39; i >= 0; --i) {
      // The 80 members exceed the limit of 32 for the insertion sort. Zero padding makes byte
      // order match numeric order, and the value is the round, so each surviving member must hold
      // 1.
      many.push_back({(i < 10 ? "k0" : "k") + std::to_string(i), round});
    }
  }
  JsonObject large = JsonObject::from_members(std::move(many));
  ASSERT_EQ(large.size(), 40u);
  EXPECT_EQ(large.begin()->key, "k00");
  EXPECT_EQ((large.end() - 1)->key, "k39");
  for (const JsonMember& m : large) EXPECT_EQ(m.value, JsonValue(1)) << m.key;
}

TEST(JsonValueTest, NumbersRememberTheirKind) {
  EXPECT_EQ(JsonValue(5u).number_kind(), JsonNumberKind::unsigned_integer);
  EXPECT_EQ(JsonValue(std::int64_t{5}).number_kind(), JsonNumberKind::signed_integer);
  EXPECT_EQ(JsonValue(5.0).number_kind(), JsonNumberKind::floating);
  EXPECT_EQ(JsonValue(5u), JsonValue(5));
  EXPECT_NE(JsonValue(5), JsonValue(5.0));
  // Both have the same 64 bits, so this fails if the comparison casts without testing the sign.
  EXPECT_NE(JsonValue(-1), JsonValue(18446744073709551615u));
  EXPECT_EQ(write_json_compact(JsonValue(5.0)), "5.0");
}

TEST(JsonValueTest, Descriptions) {
  struct Case {
    JsonValue value;
    const char* what;
  };
  // Within the string case, quote, backslash, tab, carriage return and newline are escaped, while
  // 0x01 and the slash appear as they are.
  const Case cases[] = {
      {JsonValue(), "null"},
      {JsonValue(true), "boolean `true`"},
      {JsonValue(false), "boolean `false`"},
      {JsonValue(7u), "integer `7`"},
      {JsonValue(-3), "integer `-3`"},
      {JsonValue(-0.0), "floating point `-0.0`"},
      {JsonValue(22.0), "floating point `22.0`"},
      {JsonValue(1e20), "floating point `1e+20`"},
      {JsonValue("a\"b\\c\td\re\nf\x01/"), "string \"a\\\"b\\\\c\\td\\re\\nf\x01/\""},
      {JsonValue(JsonArray{}), "sequence"},
      {JsonValue(JsonObject{}), "map"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe_json_value(c.value), c.what);
  EXPECT_EQ(invalid_type_message(JsonValue(), "a string"), "invalid type: null, expected a string");
}

}  // namespace
}  // namespace halvion
