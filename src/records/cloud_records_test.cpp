// The shared cloud records and the stored installation token: aliases and duplicates on both
// reading roads, the array-form minimums, the stored payload read back with and without a
// user, the refusal of a token with a control character, and the UTF-8 check of the bytes form.
#include "records/cloud_records.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/engine/record.h"
#include "records/json/json_value_reader.h"
#include "records/records_test_support.h"

namespace halvion {
namespace {

using testing_support::expect_cases;
using testing_support::json;
using testing_support::ReadCase;

// Reads from the text form, so a fault carries the line and column where the reader stood when it
// found it.
Result<CloudInstallationRecord> installation_from_text(std::string_view text) {
  JsonTextInput in(text);
  return read_record_from_text<CloudInstallationRecord>(in);
}

// The same road with the input in its bytes form. The user record is read this way, so its aliases
// and defaults are tested on bytes while the installation record covers plain text.
Result<CloudUserRecord> user_from_bytes(std::string_view bytes) {
  JsonTextInput in(bytes, JsonInputForm::bytes);
  return read_record_from_text<CloudUserRecord>(in);
}

// The text is parsed into a JsonValue first and the record is read from that value. Positions in
// the text are gone by then, so the same fault gives a message without line and column.
Result<CloudInstallationRecord> installation_from_value(std::string_view text) {
  return read_record_from_json_value<CloudInstallationRecord>(json(text));
}
Result<CloudUserRecord> user_from_value(std::string_view text) {
  return read_record_from_json_value<CloudUserRecord>(json(text));
}
Result<CloudWorkspaceRecord> workspace_from_value(std::string_view text) {
  return read_record_from_json_value<CloudWorkspaceRecord>(json(text));
}

// Reading takes the alias but writing goes by the table's main key, so the output differs from the
// input in its keys alone. A null `revoked_at` comes back as null, not as a left-out key.
TEST(CloudInstallationRecord, SnakeCaseKeysFillTheFieldsAndAreWrittenInCamelCase) {
  Result<CloudInstallationRecord> read = installation_from_text(
      R"({"id":"i1","default_workspace_id":"w1","default_workspace_name":"Lab",)"
      R"("installation_label":"Desk","platform":"linux","app_version":"1.2",)"
      R"("revoked_at":null,"last_seen_at":"2026-01-02T03:04:05.000Z"})");
  ASSERT_TRUE(read.ok()) << read.error();
  std::string out;
  append_record_compact(out, *read);
  EXPECT_EQ(out,
            R"({"id":"i1","defaultWorkspaceId":"w1","defaultWorkspaceName":"Lab",)"
            R"("installationLabel":"Desk","platform":"linux","appVersion":"1.2",)"
            R"("revokedAt":null,"lastSeenAt":"2026-01-02T03:04:05.000Z"})");
}

// Five elements reach as far as platform, the last required field. The three fields after it are
// defaulted, so they stay absent, and the writer still gives each absent text a key with null.
TEST(CloudInstallationRecord, OptionalFieldsLeftOutAreAbsentAndWrittenAsNull) {
  Result<CloudInstallationRecord> read =
      installation_from_text(R"(["i1",null,null,"l","p"])");
  ASSERT_TRUE(read.ok()) << read.error();
  std::string out;
  append_record_compact(out, *read);
  EXPECT_EQ(out,
            R"({"id":"i1","defaultWorkspaceId":null,"defaultWorkspaceName":null,)"
            R"("installationLabel":"l","platform":"p","appVersion":null,"revokedAt":null,)"
            R"("lastSeenAt":null})");
}

// A duplicate is found as soon as the second key is read: in the first case column 55 is the
// closing quote of `installation_label`, before its value. A null counts as a first sight too, as
// `revokedAt` shows. For a short array the length in the message is the index of the first
// required element that is missing, not the number given: `["i1"]` has one element, the two after
// it may default, and installationLabel at index 3 gives "invalid length 3".
TEST(CloudInstallationRecord, FaultsFromText) {
  expect_cases<CloudInstallationRecord>(
      {
          {R"({"id":"i1","installationLabel":"l","installation_label":"m"})",
           "duplicate field `installationLabel` at line 1 column 55"},
          {R"({"id":"i1","installation_label":"l","installationLabel":"m"})",
           "duplicate field `installationLabel` at line 1 column 55"},
          {R"({"id":"i","installationLabel":"l","platform":"p","revokedAt":null,"revoked_at":null})",
           "duplicate field `revokedAt` at line 1 column 78"},
          {R"({"platform":"windows"})", "missing field `id` at line 1 column 22"},
          {R"(["i1"])",
           "invalid length 3, expected struct CloudInstallationRecord with 8 elements at line 1 "
           "column 6"},
          {R"(["i1",null,null,"l"])",
           "invalid length 4, expected struct CloudInstallationRecord with 8 elements at line 1 "
           "column 20"},
          // Keys match exactly: a case variant is a key the record does not have.
          {R"({"id":"i","InstallationLabel":"l","platform":"p"})",
           "missing field `installationLabel` at line 1 column 49"},
      },
      &installation_from_text);
}

// An object held as a value is visited in byte order of its keys, not in the order of the text.
// `L` (0x4C) sorts before `_` (0x5F), so installationLabel comes before installation_label however
// the text was written. An array with nine elements for eight fields is reported by its full
// length.
TEST(CloudInstallationRecord, FaultsFromAValueHaveNoPositionAndMeetTheAliasSecond) {
  expect_cases<CloudInstallationRecord>(
      {
          // The camelCase key sorts before its alias, so the duplicate is found at the alias,
          // and a faulty value under the camelCase key is reported first.
          {R"({"id":"i","installationLabel":"l","installation_label":"m","platform":"p"})",
           "duplicate field `installationLabel`"},
          {R"({"id":"i","installationLabel":5,"installation_label":"m","platform":"p"})",
           "invalid type: integer `5`, expected a string"},
          {R"({"id":"i","installation_label":"l","platform":"p","lastSeenAt":"a","last_seen_at":"b"})",
           "duplicate field `lastSeenAt`"},
          {R"({"installation_label":"l","platform":"p"})", "missing field `id`"},
          {R"(["i1"])", "invalid length 3, expected struct CloudInstallationRecord with 8 elements"},
          {R"(["i",null,null,"l","p",null,null,null,null])",
           "invalid length 9, expected fewer elements in array"},
          {R"("i1")", "invalid type: string \"i1\", expected struct CloudInstallationRecord"},
      },
      &installation_from_value);
  // An alias with no camelCase key beside it fills the field on this road as well; the duplicate
  // fault needs both keys.
  Result<CloudInstallationRecord> only_alias =
      installation_from_value(R"({"id":"i","installation_label":"l","platform":"p"})");
  ASSERT_TRUE(only_alias.ok()) << only_alias.error();
  EXPECT_EQ(only_alias->installation_label, "l");
}

// A plain text field with a default differs from an optional one: leaving it out gives the empty
// text, but null is a value of the wrong kind. The writer then shows the empty text as "", never
// as null.
TEST(CloudUserRecord, DisplayNameDefaultsToEmptyTextAndRefusesNull) {
  Result<CloudUserRecord> plain = user_from_bytes(R"({"id":"u1","email":"e1"})");
  ASSERT_TRUE(plain.ok()) << plain.error();
  std::string out;
  append_record_compact(out, *plain);
  EXPECT_EQ(out, R"({"id":"u1","email":"e1","displayName":""})");

  Result<CloudUserRecord> aliased =
      user_from_bytes(R"({"id":"u1","email":"e1","display_name":"d"})");
  ASSERT_TRUE(aliased.ok()) << aliased.error();
  EXPECT_EQ(aliased->display_name, "d");

  // Only the last element may be dropped: two elements fill id and email and displayName takes its
  // default, while one element leaves email, at index 1, unfilled.
  Result<CloudUserRecord> short_array = user_from_bytes(R"(["u1","e1"])");
  ASSERT_TRUE(short_array.ok()) << short_array.error();
  EXPECT_EQ(*short_array, (CloudUserRecord{"u1", "e1", ""}));

  // For the null case column 42 is the last letter of `null`, so the fault is placed at the end of
  // the refused value. The duplicate is placed at the end of the second key, column 54.
  expect_cases<CloudUserRecord>(
      {
          {R"({"id":"u1","email":"e1","displayName":null})",
           "invalid type: null, expected a string at line 1 column 42"},
          {R"(["u1"])", "invalid length 1, expected struct CloudUserRecord with 3 elements at line 1 "
                        "column 6"},
          {R"({"id":"u","email":"e","display_name":"a","displayName":"b"})",
           "duplicate field `displayName` at line 1 column 54"},
      },
      &user_from_bytes);
  // The same faults on the value road, with the main key visited before its alias because `N`
  // sorts before `_`.
  expect_cases<CloudUserRecord>(
      {
          {R"({"id":"u","email":"e","displayName":"a","display_name":"b"})",
           "duplicate field `displayName`"},
          {R"({"id":"u","email":"e","displayName":null})", "invalid type: null, expected a string"},
          {R"({"id":"u"})", "missing field `email`"},
      },
      &user_from_value);
}

// Two fields default here, so an object or an array with just id and name is complete. Both forms
// must give equal records.
TEST(CloudWorkspaceRecord, TypeAndAccessRoleDefaultAndAccessRoleHasAnAlias) {
  Result<CloudWorkspaceRecord> bare = workspace_from_value(R"({"id":"w","name":"Lab"})");
  ASSERT_TRUE(bare.ok()) << bare.error();
  EXPECT_EQ(*bare, (CloudWorkspaceRecord{"w", "Lab", "", ""}));

  Result<CloudWorkspaceRecord> aliased =
      workspace_from_value(R"({"id":"w","name":"Lab","type":"team","access_role":"editor"})");
  ASSERT_TRUE(aliased.ok()) << aliased.error();
  EXPECT_EQ(*aliased, (CloudWorkspaceRecord{"w", "Lab", "team", "editor"}));
  std::string out;
  append_record_compact(out, *aliased);
  EXPECT_EQ(out, R"({"id":"w","name":"Lab","type":"team","accessRole":"editor"})");

  Result<CloudWorkspaceRecord> pair = workspace_from_value(R"(["w","Lab"])");
  ASSERT_TRUE(pair.ok()) << pair.error();
  EXPECT_EQ(*pair, (CloudWorkspaceRecord{"w", "Lab", "", ""}));

  // The lower limit is the required name at index 1, the upper one the four fields of the table;
  // both ends have their own message.
  expect_cases<CloudWorkspaceRecord>(
      {
          {R"({"id":"w","name":"n","accessRole":"a","access_role":"b"})",
           "duplicate field `accessRole`"},
          {R"({"id":"w","name":"n","type":null})", "invalid type: null, expected a string"},
          {R"(["w"])", "invalid length 1, expected struct CloudWorkspaceRecord with 4 elements"},
          {R"(["w","n","t","r","x"])", "invalid length 5, expected fewer elements in array"},
          // Visited in byte order: accessRole before id, so its fault wins over the missing name.
          {R"({"id":"w","accessRole":1})", "invalid type: integer `1`, expected a string"},
      },
      &workspace_from_value);
}

// Each element is read on its own, so one list may mix the object form and the array form.
TEST(CloudWorkspaceRecord, ListReaderStopsAtTheFirstFaultyElement) {
  Result<std::vector<CloudWorkspaceRecord>> list =
      read_kind_from_json_value<std::vector<CloudWorkspaceRecord>>(
          json(R"([{"id":"a","name":"A"},["b","B","t"]])"));
  ASSERT_TRUE(list.ok()) << list.error();
  EXPECT_EQ(*list, (std::vector<CloudWorkspaceRecord>{{"a", "A", "", ""}, {"b", "B", "t", ""}}));

  // The second element lacks its name and the third is a number, which would be a fault of kind.
  // Only the first of these is reported, and the message does not say which element it was.
  Result<std::vector<CloudWorkspaceRecord>> faulty =
      read_kind_from_json_value<std::vector<CloudWorkspaceRecord>>(
          json(R"([{"id":"a","name":"A"},{"id":"b"},7])"));
  EXPECT_EQ(faulty.error(), "missing field `name`");
}

// match_field gives the zero-based place of the field in its record table, the same for the key
// and its alias, or -1 when no key matches. The places are also the element positions of the array
// form, so moving a field in a table changes both. `platform_` shows that the whole key is
// compared, not its beginning.
TEST(CloudInstallationRecord, MatchersKnowTheKeysAndTheirAliases) {
  EXPECT_EQ(match_field(kRecordTable<CloudInstallationRecord>, "default_workspace_name"), 2);
  EXPECT_EQ(match_field(kRecordTable<CloudInstallationRecord>, "lastSeenAt"), 7);
  EXPECT_EQ(match_field(kRecordTable<CloudInstallationRecord>, "platform_"), -1);
  EXPECT_EQ(match_field(kRecordTable<CloudUserRecord>, "display_name"), 2);
  EXPECT_EQ(match_field(kRecordTable<CloudWorkspaceRecord>, "access_role"), 3);
  EXPECT_EQ(match_field(kRecordTable<CloudWorkspaceRecord>, "Type"), -1);
}

// --- The stored installation token ----------------------------------------------------------

CloudInstallationSecret sample_secret() {
  // The token holds a non-ASCII letter and quotation marks, so the writer must escape the one and
  // leave the other as UTF-8. The fields not set here, user among them, stay absent.
  CloudInstallationSecret secret;
  secret.access_token = "tok-\u00e9 \"q\"";
  secret.installation.id = "i1";
  secret.installation.default_workspace_id = "w1";
  secret.installation.installation_label = "Desk";
  secret.installation.platform = "linux";
  secret.installation.last_seen_at = "2026-01-02 03:04:05";
  return secret;
}

// The exact text is compared as well as the round trip, because a reader and a writer that changed
// together would still agree with each other while entries already stored became unreadable.
TEST(CloudInstallationSecret, IsReadBackEqualWithAndWithoutUser) {
  CloudInstallationSecret without_user = sample_secret();
  const std::string stored = record_to_compact_json(without_user);
  EXPECT_EQ(stored,
            "{\"accessToken\":\"tok-\u00e9 \\\"q\\\"\",\"installation\":{\"id\":\"i1\","
            "\"defaultWorkspaceId\":\"w1\",\"defaultWorkspaceName\":null,"
            "\"installationLabel\":\"Desk\",\"platform\":\"linux\",\"appVersion\":null,"
            "\"revokedAt\":null,\"lastSeenAt\":\"2026-01-02 03:04:05\"},\"user\":null}");
  Result<CloudInstallationSecret> back = parse_record_bytes<CloudInstallationSecret>(stored);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, without_user);

  // With a user present the nested record must survive the round trip too; equality compares each
  // member, the optional user included.
  CloudInstallationSecret with_user = sample_secret();
  with_user.user = CloudUserRecord{"u1", "a@example.org", "Ann"};
  Result<CloudInstallationSecret> back_with_user =
      parse_record_bytes<CloudInstallationSecret>(record_to_compact_json(with_user));
  ASSERT_TRUE(back_with_user.ok()) << back_with_user.error();
  EXPECT_EQ(*back_with_user, with_user);
}

// The payloads cover an object without user, an object with a null user placed before
// installation, an array of two and an array of three followed by white space. Key order does not
// matter, the nested installation may take either form, and blanks after the record are accepted.
TEST(CloudInstallationSecret, UserMayBeNullLeftOutOrLeftOffTheArray) {
  for (const char* payload : {
           R"({"accessToken":"t","installation":{"id":"i","installationLabel":"l","platform":"p"}})",
           R"({"accessToken":"t","user":null,"installation":["i",null,null,"l","p"]})",
           R"(["t",["i",null,null,"l","p"]])",
           "[\"t\",[\"i\",null,null,\"l\",\"p\"],null]\r\n\t ",
       }) {
    Result<CloudInstallationSecret> secret = parse_record_bytes<CloudInstallationSecret>(payload);
    ASSERT_TRUE(secret.ok()) << payload << ": " << secret.error();
    EXPECT_EQ(secret->access_token, "t");
    EXPECT_FALSE(secret->user.has_value()) << payload;
  }
}

// A nested fault is reported before one of the outer record: in the third case platform is missed
// at the inner closing brace, column 51, before the outer brace could show that accessToken is
// missing too. A surplus array element is "trailing characters" on this road, at column 35 where
// the fourth element starts, unlike the length message of the value road. A byte order mark is not
// skipped.
TEST(CloudInstallationSecret, Faults) {
  expect_cases<CloudInstallationSecret>(
      {
          {R"({"installation":{"id":"i1","installationLabel":"l","platform":"p"}})",
           "missing field `accessToken` at line 1 column 67"},
          // The stored payload has no snake_case alias for the token.
          {R"({"access_token":"t","installation":{"id":"i1","installationLabel":"l","platform":"p"}})",
           "missing field `accessToken` at line 1 column 86"},
          {R"({"installation":{"id":"i1","installationLabel":"l"}})",
           "missing field `platform` at line 1 column 51"},
          {R"({"installation":null})",
           "invalid type: null, expected struct CloudInstallationRecord at line 1 column 20"},
          {R"({"user":5})", "invalid type: integer `5`, expected struct CloudUserRecord at line 1 column 9"},
          {R"(["t"])",
           "invalid length 1, expected struct CloudInstallationSecret with 3 elements at line 1 "
           "column 5"},
          {R"(["t",["i",null,null,"l","p"],null,1])", "trailing characters at line 1 column 35"},
          {R"({"accessToken":"t","installation":["i",null,null,"l","p"]} x)",
           "trailing characters at line 1 column 60"},
          {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      },
      &parse_record_bytes<CloudInstallationSecret>);
}

// The check falls at the closing quote, and columns count bytes: in the first case the bad byte is
// at column 18 and the fault at 19. A sequence cut short, such as 0xE2 0x82 without its third
// byte, is refused like a stray byte. `note` is a key the record does not have, so its value is
// passed over.
TEST(CloudInstallationSecret, BytesThatAreNotUtf8AreRefusedInTextsAndKeysButNotInSkippedValues) {
  expect_cases<CloudInstallationSecret>(
      {
          {"{\"accessToken\":\"t\xFF\"}", "invalid unicode code point at line 1 column 19"},
          {"{\"access\xC3\":1}", "invalid unicode code point at line 1 column 10"},
          {"[\"t\",[\"i\",null,null,\"l\xE2\x82\",\"p\"]]",
           "invalid unicode code point at line 1 column 25"},
          {"{\"note\":\"\xFF\",\"accessToken\":\"t\",\"installation\":[\"i\",null,null,\"l\",\"p\"]}",
           ""},
      },
      &parse_record_bytes<CloudInstallationSecret>);
}

// A token goes out in an HTTP header: a control character in it would let the back end's
// text end that header. The reader refuses it, never quoting the token.
TEST(CloudInstallationSecret, TokenWithAControlCharacterIsRefused) {
  // The message without a position, as the value road and the direct call give it. The text cases
  // below spell it out because their line and column are appended.
  constexpr const char* kRefused =
      "invalid value: access token with a control character, expected a token without control "
      "characters";
  // The rest of a payload after the token's value, needed where the read must succeed.
  const std::string installation = R"(,"installation":["i",null,null,"l","p"]})";
  expect_cases<CloudInstallationSecret>(
      {
          {R"({"accessToken":"abc\r\nX-Evil: 1")" ",\"installation\":1}",
           "invalid value: access token with a control character, expected a token without "
           "control characters at line 1 column 33"},
          {R"(["a\u0000b"])",
           "invalid value: access token with a control character, expected a token without "
           "control characters at line 1 column 11"},
          {R"(["tab\there"])",
           "invalid value: access token with a control character, expected a token without "
           "control characters at line 1 column 12"},
          {R"(["del\u007f"])",
           "invalid value: access token with a control character, expected a token without "
           "control characters at line 1 column 12"},
          {R"(["next\u0085line"])",
           "invalid value: access token with a control character, expected a token without "
           "control characters at line 1 column 17"},
      },
      &parse_record_bytes<CloudInstallationSecret>);
  // Printable text of any script, blanks included, is a token like any other.
  Result<CloudInstallationSecret> printable = parse_record_bytes<CloudInstallationSecret>(std::string(R"({"accessToken":" t\u00e9 \u20ac ")") + installation);
  // The euro sign is 0xE2 0x82 0xAC in UTF-8. Its second byte lies between 0x80 and 0x9F but does
  // not follow 0xC2, so it must not be taken for a C1 control. The blanks at both ends are kept,
  // not trimmed.
  ASSERT_TRUE(printable.ok()) << printable.error();
  EXPECT_EQ(printable->access_token, " t\u00e9 \u20ac ");
  // The value road applies the same test, without a position.
  Result<CloudInstallationSecret> from_value = read_record_from_json_value<CloudInstallationSecret>(
      json(R"(["x\ny",["i",null,null,"l","p"]])"));
  EXPECT_EQ(from_value.error(), kRefused);
  EXPECT_EQ(check_installation_token("x\ny").error(), kRefused);
  // An empty token has no character to refuse, so this check accepts it. A caller that needs a
  // usable token must test for emptiness itself.
  EXPECT_TRUE(check_installation_token("").ok());
}

}  // namespace
}  // namespace halvion
