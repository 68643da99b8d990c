// The back end's replies: the authorization replies under snake_case keys only, the
// completion reply in its decided order (ok, accessToken, installation, user) with its one
// alias, the same bodies as bytes, and the installation context and workspace list read from
// a JSON value.
#include "records/cloud_replies.h"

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

// Adapts the value reader to the text-in, Result-out shape that expect_cases calls. The text
// becomes a JSON value first, so faults seen through this function name no line or column, unlike
// those of the parse_ functions.
Result<CloudWorkspaceListResponse> workspaces_from_value(std::string_view text) {
  return read_cloud_workspace_list_response_from_json_value(json(text));
}

Result<CloudInstallationContextResponse> context_from_value(std::string_view text) {
  return read_cloud_installation_context_response_from_json_value(json(text));
}

// A create reply with the interval given as `interval`.
std::string create_reply(std::string_view interval) {
  // `interval` is pasted in as raw JSON, so a case can give a value of another kind: `5` is a
  // number, `"5"` a string. The 97 characters before it put the value's first character in column
  // 98, and the columns expected below count from there: `5.0` fills 98 to 100 and is reported at
  // 100.
  return R"({"ok":true,"request_id":"r","device_code":" ","verification_uri_complete":"u",)"
         R"("interval_seconds":)" +
         std::string(interval) + "}";
}

TEST(CloudAuthorizationCreateResponse, ReadsUnderSnakeCaseKeysOnly) {
  Result<CloudAuthorizationCreateResponse> read =
      parse_cloud_authorization_create_response_json(create_reply("5"));
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, (CloudAuthorizationCreateResponse{true, "r", " ", "u", 5}));

  // The array form takes the same five fields by position. The interval is 2^64 - 1, the largest a
  // u64 holds; one more, tried below, is read as a floating point number and refused.
  Result<CloudAuthorizationCreateResponse> as_array =
      parse_cloud_authorization_create_response_json(R"([true,"r"," ","u",18446744073709551615])");
  ASSERT_TRUE(as_array.ok()) << as_array.error();
  EXPECT_EQ(as_array->interval_seconds, 18446744073709551615u);

  // The column tells where reading stopped: at the closing brace for a missing field, at the end
  // of the value for a wrong kind, at the closing quote of the second key for a duplicate (`"ok"`
  // in columns 12 to 15). A sixth array element is reported where it starts, column 21, as
  // trailing characters and not as a wrong length.
  expect_cases<CloudAuthorizationCreateResponse>(
      {
          {R"({"ok":true,"requestId":"r","device_code":" ","verification_uri_complete":"u","interval_seconds":5})",
           "missing field `request_id` at line 1 column 98"},
          {create_reply("5.0"), "invalid type: floating point `5.0`, expected u64 at line 1 column 100"},
          {create_reply("-1"), "invalid value: integer `-1`, expected u64 at line 1 column 99"},
          {create_reply("\"5\""), "invalid type: string \"5\", expected u64 at line 1 column 100"},
          {create_reply("null"), "invalid type: null, expected u64 at line 1 column 101"},
          {create_reply("18446744073709551616"),
           "invalid type: floating point `1.8446744073709552e+19`, expected u64 at line 1 column 117"},
          {create_reply("0"), ""},
          {create_reply("5") + " \n", ""},
          {create_reply("5") + " x", "trailing characters at line 1 column 101"},
          {create_reply("5") + "{}", "trailing characters at line 1 column 100"},
          {"", "EOF while parsing a value at line 1 column 0"},
          {R"({"ok":"true"})", "invalid type: string \"true\", expected a boolean at line 1 column 12"},
          {R"({"ok":true,"ok":true})", "duplicate field `ok` at line 1 column 15"},
          {"{}", "missing field `ok` at line 1 column 2"},
          {"null",
           "invalid type: null, expected struct CloudAuthorizationCreateResponse at line 1 column 4"},
          {R"([true,"r"," ","u"])",
           "invalid length 4, expected struct CloudAuthorizationCreateResponse with 5 elements at "
           "line 1 column 18"},
          {R"([true,"r"," ","u",5,null])", "trailing characters at line 1 column 21"},
      },
      &parse_cloud_authorization_create_response_json);
}

TEST(CloudAuthorizationExchangeStatus, ReadsInAnyKeyOrderAndSkipsUnknownKeys) {
  // The unknown `detail` holds an object with an array inside, so skipping it means passing over
  // the whole nested value to reach the closing brace.
  Result<CloudAuthorizationExchangeStatus> read = parse_cloud_authorization_exchange_status_json(
      R"({"status":"pending","ok":true,"detail":{"a":[1,2]}})");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, (CloudAuthorizationExchangeStatus{true, "pending"}));

  // Presence and kind are tested, not the text: `Pending` is read as it stands, and telling it
  // from `pending` is left to the code that compares the status.
  expect_cases<CloudAuthorizationExchangeStatus>(
      {
          {R"({"status":"pending"})", "missing field `ok` at line 1 column 20"},
          {R"({"ok":true,"status":null})", "invalid type: null, expected a string at line 1 column 24"},
          {"[true]",
           "invalid length 1, expected struct CloudAuthorizationExchangeStatus with 2 elements at "
           "line 1 column 6"},
          {R"({"ok":true,"status":"Pending"})", ""},
      },
      &parse_cloud_authorization_exchange_status_json);
}

// This constant and the next are bare members, key and value without outer braces, so that they
// can be spliced into a larger object.
constexpr const char* kUser = R"("user":{"id":"u","email":"e"})";
constexpr const char* kInstallation =
    R"("installation":{"id":"i","installationLabel":"L","platform":"windows"})";

// `token_member` is likewise one whole member, without a comma. Its key starts in column 12, after
// the 11 characters of `{"ok":true,`. The user and the installation come after it, so a change in
// their length leaves the token's columns alone but moves a fault found at the final brace, such
// as the 130 expected for `AccessToken`.
std::string complete_reply(std::string_view token_member) {
  return "{\"ok\":true," + std::string(token_member) + "," + kUser + "," + kInstallation + "}";
}

TEST(CloudCompleteInstallationResponse, TokenComesUnderEitherKeyAndNestedDefaultsApply) {
  for (const std::string& body :
       {complete_reply(R"("access_token":" ")"), complete_reply(R"("accessToken":" ")")}) {
    // The braced list compiles only while both functions have the same type, so their signatures
    // have to change together.
    for (auto* parse : {&parse_cloud_complete_installation_response_json,
                        &parse_cloud_complete_installation_response_bytes}) {
      Result<CloudCompleteInstallationResponse> read = parse(body);
      ASSERT_TRUE(read.ok()) << body << ": " << read.error();
      EXPECT_TRUE(read->ok);
      EXPECT_EQ(read->access_token, " ");
      // The body leaves out the display name and the default workspace id, which shows the two
      // kinds of default: an empty string here, no value for the id below.
      EXPECT_EQ(read->user, (CloudUserRecord{"u", "e", ""}));
      EXPECT_EQ(read->installation.installation_label, "L");
      EXPECT_FALSE(read->installation.default_workspace_id.has_value());
    }
  }
}

TEST(CloudCompleteInstallationResponse, ArrayFormHasTheInstallationBeforeTheUser) {
  // Position alone gives the elements their meaning: index 2 is the installation, index 3 the
  // user. Five installation elements are enough although the record has eight, because the last
  // three may be left off.
  Result<CloudCompleteInstallationResponse> read =
      parse_cloud_complete_installation_response_json(R"([true," ",["i",null,null,"L","w"],["u","e"]])");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->installation.id, "i");
  EXPECT_EQ(read->user.id, "u");

  // When an array is too short, the number is the index of the first required element not found,
  // not the count given. In `["u","e"]`, `e` lands in the optional workspace id at index 1, the
  // optional name at index 2 is passed over, and the label at index 3 is missing, hence length 3.
  expect_cases<CloudCompleteInstallationResponse>(
      {
          // The user's two elements do not make an installation.
          {R"([true," ",["u","e"],["i",null,null,"L","w"]])",
           "invalid length 3, expected struct CloudInstallationRecord with 8 elements at line 1 "
           "column 19"},
          {R"([true," ",["i",null,null,"L","w"]])",
           "invalid length 3, expected struct CloudCompleteInstallationResponse with 4 elements at "
           "line 1 column 34"},
          // With both records missing, the first in declaration order is named.
          {R"({"ok":true,"accessToken":"t"})", "missing field `installation` at line 1 column 29"},
      },
      &parse_cloud_complete_installation_response_json);
}

TEST(CloudCompleteInstallationResponse, FaultsAreTheSameAsTextAndAsBytes) {
  // Duplicates are counted per field, not per spelling, and the message names `accessToken`
  // whichever key was used. The column is the end of the second key: 29 + 14 or 30 + 13 gives 43
  // for the mixed pairs, 30 + 14 gives 44 for `access_token` twice. A fault inside a nested record
  // ends the read at once: the missing email is reported at 46, the user's own closing brace,
  // before the installation is reached.
  const std::vector<ReadCase> cases = {
      {R"({"ok":true,"accessToken":" ","access_token":" "})",
       "duplicate field `accessToken` at line 1 column 43"},
      {R"({"ok":true,"access_token":" ","accessToken":" "})",
       "duplicate field `accessToken` at line 1 column 43"},
      {R"({"ok":true,"access_token":" ","access_token":" "})",
       "duplicate field `accessToken` at line 1 column 44"},
      {R"({"ok":true,"accessToken":" ","user":null})",
       "invalid type: null, expected struct CloudUserRecord at line 1 column 40"},
      {R"({"ok":true,"accessToken":" ","installation":{"id":"i","installationLabel":"L","platform":"w"}})",
       "missing field `user` at line 1 column 94"},
      {R"({"ok":true,"accessToken":" ","user":{"id":"u","email":"e"},"installation":["i"]})",
       "invalid length 3, expected struct CloudInstallationRecord with 8 elements at line 1 column "
       "79"},
      {complete_reply(R"("AccessToken":" ")"), "missing field `accessToken` at line 1 column 130"},
      {R"({"ok":true,"accessToken":" ","user":{"id":"u"},)" + std::string(kInstallation) + "}",
       "missing field `email` at line 1 column 46"},
  };
  expect_cases<CloudCompleteInstallationResponse>(cases,
                                                  &parse_cloud_complete_installation_response_json);
  expect_cases<CloudCompleteInstallationResponse>(cases,
                                                  &parse_cloud_complete_installation_response_bytes);
}

TEST(CloudCompleteInstallationResponse, BytesThatAreNotUtf8AreRefusedOnlyAsBytes) {
  // The byte C0 cannot occur in UTF-8. The string is read to its end before it is judged: `t` is
  // column 27, the two bytes are 28 and 29, and the reported 30 is the closing quote.
  const std::string body = complete_reply("\"accessToken\":\"t\xC0\xAF\"");
  EXPECT_TRUE(parse_cloud_complete_installation_response_json(body).ok());
  EXPECT_EQ(parse_cloud_complete_installation_response_bytes(body).error(),
            "invalid unicode code point at line 1 column 30");
  // This key matches no field, yet it is refused and not skipped as unknown. The `r` after `\xFF`
  // also ends the escape; a hex digit in its place would be taken into it.
  const std::string bad_key = "{\"ok\":true,\"us\xFFr\":1}";
  EXPECT_EQ(parse_cloud_complete_installation_response_bytes(bad_key).error(),
            "invalid unicode code point at line 1 column 17");
}

// The token goes out as a bearer token in an HTTP header: a line break in it would let the
// back end's text add headers of its own. A blank token never goes out.
TEST(CloudCompleteInstallationResponse, TokenWithAControlCharacterIsRefused) {
  // Each case appends its own column, that of the token's closing quote.
  const std::string refused =
      "invalid value: access token with a control character, expected a token without control "
      "characters at line 1 column ";
  // The raw literals keep `\r` and `\n` as JSON escapes of two columns each: in the first case the
  // token text fills columns 27 to 46 and its quote is 47. The characters are judged after
  // decoding, so an escaped line break counts as a line break. U+00E9 and U+2028 are not control
  // characters. Tab and U+0085 are, and the last token passes only because it is blank as a whole.
  const std::vector<ReadCase> cases = {
      {complete_reply(R"("accessToken":"abc\r\nSet-Cookie: x")"), refused + "47"},
      {complete_reply(R"("access_token":"abc\n")"), refused + "33"},
      {R"([true,"\u001b[0m",["i",null,null,"L","w"],["u","e"]])", refused + "17"},
      {complete_reply(R"("accessToken":"ok-\u00e9-\u2028")"), ""},
      // Blank: passed on for the command to refuse as unusable, as it does an empty token.
      {complete_reply(R"("accessToken":"\t\r\n \u0085\t")"), ""},
  };
  expect_cases<CloudCompleteInstallationResponse>(cases,
                                                  &parse_cloud_complete_installation_response_json);
  expect_cases<CloudCompleteInstallationResponse>(cases,
                                                  &parse_cloud_complete_installation_response_bytes);
}

TEST(CloudWorkspaceListResponse, ReadFromAValueAndWrittenInCamelCase) {
  // The input mixes what the reader accepts: snake_case keys, an unknown key, and one workspace as
  // an object beside one as a two-element array.
  Result<CloudWorkspaceListResponse> read = workspaces_from_value(
      R"({"ok":true,"default_workspace_id":"w2","extra":{"x":1},)"
      R"("workspaces":[{"id":"w1","name":"One","access_role":"owner"},["w2","Two"]]})");
  ASSERT_TRUE(read.ok()) << read.error();
  // Writing follows the declared order and has a single form. The second workspace gave only id
  // and name, so its type and accessRole come out as empty strings.
  EXPECT_EQ(record_to_compact_json(*read),
            R"({"ok":true,"defaultWorkspaceId":"w2","workspaces":[)"
            R"({"id":"w1","name":"One","type":"","accessRole":"owner"},)"
            R"({"id":"w2","name":"Two","type":"","accessRole":""}]})");

  Result<CloudWorkspaceListResponse> bare = workspaces_from_value(R"({"ok":false})");
  ASSERT_TRUE(bare.ok()) << bare.error();
  // Fields the input left out are still written, as null and as an empty list, so a reader of the
  // output finds the same keys each time.
  EXPECT_EQ(record_to_compact_json(*bare),
            R"({"ok":false,"defaultWorkspaceId":null,"workspaces":[]})");

  // `[true]` is accepted because the two fields after `ok` may be left off in the array form too.
  for (const char* json : {R"({"ok":true,"defaultWorkspaceId":null})", "[true]", "[true,null,[]]"}) {
    Result<CloudWorkspaceListResponse> none = workspaces_from_value(json);
    ASSERT_TRUE(none.ok()) << json << ": " << none.error();
    EXPECT_FALSE(none->default_workspace_id.has_value()) << json;
    EXPECT_TRUE(none->workspaces.empty()) << json;
  }
}

TEST(CloudWorkspaceListResponse, FaultsFromAValue) {
  // `workspaces` may be absent but not null. The two spellings of the default workspace id are
  // distinct keys in the JSON object, so the clash shows only when both match one field. An array
  // that is too long reports its real length, 4, where the text parser speaks of trailing
  // characters.
  expect_cases<CloudWorkspaceListResponse>(
      {
          {R"({"ok":true,"workspaces":null})", "invalid type: null, expected a sequence"},
          {R"({"ok":true,"workspaces":{}})", "invalid type: map, expected a sequence"},
          {R"({"workspaces":[]})", "missing field `ok`"},
          {R"({"ok":true,"workspaces":[{"id":"w"}]})", "missing field `name`"},
          {R"({"ok":true,"workspaces":["w"]})",
           "invalid type: string \"w\", expected struct CloudWorkspaceRecord"},
          {R"({"ok":true,"defaultWorkspaceId":"a","default_workspace_id":"b"})",
           "duplicate field `defaultWorkspaceId`"},
          {"[]", "invalid length 0, expected struct CloudWorkspaceListResponse with 3 elements"},
          {"[true,null,[],1]", "invalid length 4, expected fewer elements in array"},
          {R"("ok")", "invalid type: string \"ok\", expected struct CloudWorkspaceListResponse"},
      },
      &workspaces_from_value);
}

constexpr const char* kSnakeInstallation =
    R"({"id":"i","installation_label":"Desk","platform":"linux","default_workspace_id":"w",)"
    R"("default_workspace_name":"Lab","app_version":"2","revoked_at":null,"last_seen_at":"t"})";

TEST(CloudInstallationContextResponse, ReadsASnakeCaseInstallation) {
  Result<CloudInstallationContextResponse> read = context_from_value(
      std::string(R"({"ok":true,"user":{"id":"u","email":"e","display_name":"Ann"},"installation":)") +
      kSnakeInstallation + "}");
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->user, (CloudUserRecord{"u", "e", "Ann"}));
  std::string out;
  append_record_compact(out, read->installation);
  // The keys come out in declared order whatever the input's order: `installation_label` is second
  // going in and `installationLabel` fourth coming out.
  EXPECT_EQ(out,
            R"({"id":"i","defaultWorkspaceId":"w","defaultWorkspaceName":"Lab",)"
            R"("installationLabel":"Desk","platform":"linux","appVersion":"2","revokedAt":null,)"
            R"("lastSeenAt":"t"})");
}

TEST(CloudInstallationContextResponse, FaultsFromAValue) {
  // The keys of a value are visited in byte order: installation, ok, user. Missing fields are
  // looked for after that, in declared order. This record declares the user before the
  // installation, so `{"ok":true}` names `user`, where the completion reply names `installation`.
  expect_cases<CloudInstallationContextResponse>(
      {
          {R"({"ok":"true","user":{"id":"u","email":"e"},"installation":["i",null,null,"l","p"]})",
           "invalid type: string \"true\", expected a boolean"},
          {R"({"ok":false,"user":{"id":"u","email":"e"},"installation":["i",null,null,"l","p"]})", ""},
          // installation is visited first, so its fault wins over the missing ok.
          {R"({"user":{"id":"u","email":"e"},"installation":{"id":"i"}})",
           "missing field `installationLabel`"},
          {R"({"ok":true,"user":null,"installation":["i",null,null,"l","p"]})",
           "invalid type: null, expected struct CloudUserRecord"},
          {R"({"ok":true,"user":{"id":"u"},"installation":["i",null,null,"l","p"]})",
           "missing field `email`"},
          {R"({"ok":true})", "missing field `user`"},
          {R"([true,["u","e"]])",
           "invalid length 2, expected struct CloudInstallationContextResponse with 3 elements"},
          {R"([true,["u","e"],["i",null,null,"l","p"],1])",
           "invalid length 4, expected fewer elements in array"},
      },
      &context_from_value);
}

TEST(CloudReplies, MatchersFollowTheDeclaredOrder) {
  // The result is the field's declared index, the same position the array form uses, or -1 when
  // nothing matches. An alias gives the index of its field, which is how two spellings come to
  // count as a duplicate. Case matters, so `AccessToken` gives -1. Reordering a table changes
  // these numbers and the array form together.
  EXPECT_EQ(match_field(kRecordTable<CloudCompleteInstallationResponse>, "access_token"), 1);
  EXPECT_EQ(match_field(kRecordTable<CloudCompleteInstallationResponse>, "installation"), 2);
  EXPECT_EQ(match_field(kRecordTable<CloudCompleteInstallationResponse>, "user"), 3);
  EXPECT_EQ(match_field(kRecordTable<CloudCompleteInstallationResponse>, "AccessToken"), -1);
  EXPECT_EQ(match_field(kRecordTable<CloudWorkspaceListResponse>, "default_workspace_id"), 1);
  EXPECT_EQ(match_field(kRecordTable<CloudWorkspaceListResponse>, "workspaces"), 2);
}

}  // namespace
}  // namespace halvion
