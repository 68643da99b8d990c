/*
 * Feeds small JSON documents to the text reader and compares the decoded records, or the full
 * error text down to line and column, with literal expectations. Most tests walk a table of cases
 * through a whole-document parse, which also rejects anything but blanks after the value; the
 * failure tables mostly go through one shared helper. One test runs the same faults through the
 * value road as well, to fix where the two roads differ. The last two tests drive a single
 * JsonTextInput through several calls, so there the order of calls matters: each read starts where
 * the one before stopped. The tests share no state.
 */
#include "records/engine/record_text_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/engine/record_value_reader.h"
#include "records/engine/sample_records_for_test.h"
#include "records/engine/text_field_readers.h"
#include "records/json/json_value_reader.h"

namespace halvion::sample {
namespace {

// A faulty document and the whole message expected for it. The message is compared as a complete
// string, so a change in wording or in the reported position fails the case.
struct FailureCase {
  std::string input;
  const char* message;
};

// R appears in no parameter, so callers must name it. The form defaults to text; cases that depend
// on the UTF-8 check have to pass bytes.
template <typename R>
void expect_text_failures(const std::vector<FailureCase>& cases,
                          JsonInputForm form = JsonInputForm::text) {
  for (const FailureCase& c : cases) {
    Result<R> result = parse_record_document<R>(c.input, form);
    // EXPECT rather than ASSERT, so one wrong case does not hide those after it; the input is
    // streamed because the loop gives no other clue to which case failed.
    EXPECT_FALSE(result.ok()) << c.input;
    EXPECT_EQ(result.error(), c.message) << c.input;
  }
}

TEST(RecordFromText, StoredCredentialSecretFailuresWithPositions) {
  // Two positions that are easy to get wrong: 70000 fills columns 9 to 13 and is named at 13
  // because a scalar is consumed first, while {} opens at column 13 and is named at 12 because a
  // bracket is not. When "[]" starts a new line, the last byte consumed is the newline, which
  // gives column 0. The repeated password after username goes through the shortcut for the
  // expected next key, so this case shows that the duplicate test covers that path as well.
  expect_text_failures<StoredCredentialSecret>(
      {
          // Record-level messages point at the last byte the closing check consumed.
          {R"({"username":"a"})", "missing field `password` at line 1 column 16"},
          {"{\n\"username\":\"a\"\n}", "missing field `password` at line 3 column 1"},
          {R"({"username":"a","username":"b"})", "duplicate field `username` at line 1 column 26"},
          {R"({"username":"a","username" :"b"})", "duplicate field `username` at line 1 column 27"},
          {R"({"port":null,"port":1})", "duplicate field `port` at line 1 column 19"},
          {R"(["a","b"])",
           "invalid length 2, expected struct StoredCredentialSecret with 3 elements at line 1 column 9"},
          // Scalars of the wrong kind are named at their last byte, brackets before the bracket.
          {R"({"username":null})", "invalid type: null, expected a string at line 1 column 16"},
          {R"({"username":{}})", "invalid type: map, expected a string at line 1 column 12"},
          {"{\"username\":\n[]}", "invalid type: sequence, expected a string at line 2 column 0"},
          {R"({"port":70000})", "invalid value: integer `70000`, expected u16 at line 1 column 13"},
          {R"({"port":-1})", "invalid value: integer `-1`, expected u16 at line 1 column 10"},
          {R"({"port":22.0})", "invalid type: floating point `22.0`, expected u16 at line 1 column 12"},
          {R"({"port":-0})", "invalid type: floating point `-0.0`, expected u16 at line 1 column 10"},
          {R"({"port":"22"})", R"(invalid type: string "22", expected u16 at line 1 column 12)"},
          {R"({"port":nul})", "expected ident at line 1 column 12"},
          {R"({"port":nil})", "expected ident at line 1 column 10"},
          {R"(5)", "invalid type: integer `5`, expected struct StoredCredentialSecret at line 1 column 1"},
          {"  ", "EOF while parsing a value at line 1 column 2"},
          {"", "EOF while parsing a value at line 1 column 0"},
          {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
          // Elements beyond the last field, and what follows the document.
          {R"(["a","b",null,1])", "trailing characters at line 1 column 15"},
          {R"(["a","b",null,])", "trailing comma at line 1 column 15"},
          {R"({"username":"a","password":"b"}x)", "trailing characters at line 1 column 32"},
          {R"({"username":"a","password":"b"} {})", "trailing characters at line 1 column 33"},
          // A skipped value must still be well-formed.
          {R"({"other":[1,2,],"username":"a","password":"b"})", "trailing comma at line 1 column 15"},
          {R"({"username":"a",)", "EOF while parsing a value at line 1 column 16"},
          {R"({"username":"a")", "EOF while parsing an object at line 1 column 15"},
          {R"(["a")", "EOF while parsing a list at line 1 column 4"},
          {R"({"username":"\u00")", "EOF while parsing a string at line 1 column 18"},
          // Keys that end badly: cut off, or holding a control character.
          {R"({"username":"a","pass)", "EOF while parsing a string at line 1 column 21"},
          {R"({"username":"a","password)", "EOF while parsing a string at line 1 column 25"},
          {R"({"username":"a","password")", "EOF while parsing an object at line 1 column 26"},
          // A repeat of the very field that comes next in declaration order.
          {R"({"password":"p","username":"a","password":"q"})", "duplicate field `password` at line 1 column 41"},
          {"{\"a\x01\":1}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      },
      JsonInputForm::bytes);
}

// Accepted spellings of one record, in object and array form. The port may be left out of an
// object and then reads as none, but an array must hold its element, if only as null.
TEST(RecordFromText, StoredCredentialSecretReads) {
  struct Case {
    std::string input;
    StoredCredentialSecret expected;
  };
  // 500 open arrays, far beyond the 127 levels that may be open when values are really read. The
  // case passes because skipping an unknown key's value does not draw on that budget.
  const std::string deep = std::string(500, '[') + std::string(500, ']');
  // Unknown keys leave the expected next field unchanged, so "username" still takes the shortcut
  // after "usernam". The key "x" occurs twice in one case without a duplicate error, since a key
  // that matches no field never reaches the seen bits. The escaped key fails the byte-for-byte
  // comparison and is matched after decoding instead.
  const Case cases[] = {
      {R"({"username":"a","password":"b"})", {"a", "b", std::nullopt}},
      {"{\"username\":\"a\",\"password\":\"b\",\"port\":2222}\n", {"a", "b", 2222}},
      {R"(["a","b",null])", {"a", "b", std::nullopt}},
      {" [ \"a\" ,\t\"b\" ,\r\n65535 ] ", {"a", "b", 65535}},
      // Unknown keys that begin or extend the next declared key.
      {R"({"usernam":"x","username":"a","passwordx":"y","password":"b","p":1})",
       {"a", "b", std::nullopt}},
      // Blanks between the members, and a key that is not ASCII.
      {"{\"username\":\"a\" ,\n \"password\" : \"b\"}", {"a", "b", std::nullopt}},
      {"{\"\xC3\xA9\":1,\"username\":\"a\",\"password\":\"b\"}", {"a", "b", std::nullopt}},
      // A key spelt with an escape matches the key it spells.
      {R"({"\u0075sername":"a","password":"b\n"})", {"a", "b\n", std::nullopt}},
      // Unknown keys are skipped whatever they hold, deeper than the nesting budget included.
      {R"({"x":)" + deep + R"(,"username":"a","x":{"y":[null,true,-1.5e3]},"password":"b"})",
       {"a", "b", std::nullopt}},
      // The bytes form checks texts it reads, not those it skips.
      {"{\"note\":\"\xFF\",\"username\":\"\xC3\xA9\",\"password\":\"p\"}", {"\xC3\xA9", "p", std::nullopt}},
  };
  for (const Case& c : cases) {
    Result<StoredCredentialSecret> result = parse_record_bytes<StoredCredentialSecret>(c.input);
    // ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(result.ok()) << c.input << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.input;
  }
  // The bad byte is reported at the closing quote of its text: in {"\xFF":1} the byte is column 3
  // and the quote column 4. A key is checked even when it names no field, because it has to be
  // decoded before it can be matched; the value of an unknown key is not.
  expect_text_failures<StoredCredentialSecret>(
      {{"{\"username\":\"\xFF\",\"password\":\"p\"}", "invalid unicode code point at line 1 column 15"},
       {"{\"\xFF\":1}", "invalid unicode code point at line 1 column 4"}},
      JsonInputForm::bytes);
}

// Follows aliases, defaults and punctuation faults through four record types, then reads valid
// documents that mix both forms.
TEST(RecordFromText, AliasesDefaultsSyntaxAndNesting) {
  // A repeat through an alias is reported under the declared key, whichever spelling came first:
  // display_name then displayName names `displayName`. That field is defaulted, so it may be left
  // out, yet null is refused because its member is not an optional. For an extra array element the
  // position is its first byte, column 16 for "x".
  expect_text_failures<CloudUserRecord>({
      {R"({"display_name":"a","displayName":"b"})", "duplicate field `displayName` at line 1 column 33"},
      {R"({"id":"u1","email":"e1","displayName":null})",
       "invalid type: null, expected a string at line 1 column 42"},
      {R"({"id":"u1","email":"e1"}x)", "trailing characters at line 1 column 25"},
      {R"(["u1"])", "invalid length 1, expected struct CloudUserRecord with 3 elements at line 1 column 6"},
      {R"(["u1","e1","d","x"])", "trailing characters at line 1 column 16"},
      {R"(["u1","e1",])", "trailing comma at line 1 column 12"},
      {R"({"id":"u1" "email":"e1"})", "expected `,` or `}` at line 1 column 12"},
      {R"({"id":"u1",})", "trailing comma at line 1 column 12"},
      {R"({,})", "key must be a string at line 1 column 2"},
      {R"({"id" "u1"})", "expected `:` at line 1 column 7"},
      {R"(["u1" "e1"])", "expected `,` or `]` at line 1 column 7"},
  });
  // The length in the message is the index of the first field that cannot be defaulted, not the
  // number of elements present. ["i1"] holds one element; fields 1 and 2 take their defaults and
  // field 3 fails, so the message says 3.
  expect_text_failures<CloudInstallationRecord>({
      {R"(["i1"])", "invalid length 3, expected struct CloudInstallationRecord with 8 elements at line 1 column 6"},
      {R"({"id":"i1","installationLabel":"l","installation_label":"m"})",
       "duplicate field `installationLabel` at line 1 column 55"},
      {R"({"platform":"windows"})", "missing field `id` at line 1 column 22"},
  });
  // A record with a single field, which brings out the singular "1 element". The position is that
  // of the closing bracket, here on the second line.
  expect_text_failures<CloudBackendConfigRequest>({
      {"[\n]", "invalid length 0, expected struct CloudBackendConfigRequest with 1 element at line 2 column 1"},
      {R"(["a","b"])", "trailing characters at line 1 column 6"},
  });
  // A nested record settles its pending message before returning, so the outer closing check
  // cannot move it: the missing platform stays at the inner brace, column 51, although the outer
  // brace at 52 is consumed afterwards. Here access_token is not an alias; it is skipped as
  // unknown and accessToken is still missing. Seen bits belong to one object, so "id" may occur in
  // both nested records.
  expect_text_failures<CloudInstallationSecret>({
      // A nested record's message keeps the position it got inside.
      {R"({"installation":{"id":"i1","installationLabel":"l"}})",
       "missing field `platform` at line 1 column 51"},
      {R"({"installation":{"id":"i1","installationLabel":"l","platform":"p"}})",
       "missing field `accessToken` at line 1 column 67"},
      {R"({"access_token":"t","installation":{"id":"i1","installationLabel":"l","platform":"p"}})",
       "missing field `accessToken` at line 1 column 86"},
      {R"({"installation":null})",
       "invalid type: null, expected struct CloudInstallationRecord at line 1 column 20"},
      {R"({"user":5})", "invalid type: integer `5`, expected struct CloudUserRecord at line 1 column 9"},
      // The same key under two records is no duplicate; the inner repeat is.
      {R"({"accessToken":"t","user":{"id":"u","email":"e","id":"v"}})",
       "duplicate field `id` at line 1 column 52"},
  });

  // Both keys with underscores are aliases in this record, and the fields left out become none.
  Result<CloudInstallationRecord> installation = parse_record_text<CloudInstallationRecord>(
      R"({"id":"i1","installation_label":"l","platform":"windows","app_version":"1"})");
  ASSERT_TRUE(installation.ok()) << installation.error();
  EXPECT_EQ(*installation, (CloudInstallationRecord{"i1", std::nullopt, std::nullopt, "l", "windows",
                                                    "1", std::nullopt, std::nullopt}));
  // Five elements for eight fields: the last three are defaulted, so the array may end early. The
  // nulls are accepted because the members they fill are optionals.
  installation = parse_record_text<CloudInstallationRecord>(R"(["i1",null,null,"l","p"])");
  ASSERT_TRUE(installation.ok()) << installation.error();
  EXPECT_EQ(installation->platform, "p");

  // The form is chosen anew for each nested record, so an object may hold one record as an object
  // and another as an array.
  Result<CloudInstallationSecret> secret = parse_record_bytes<CloudInstallationSecret>(
      R"({"accessToken":"t","user":{"id":"u","email":"e","display_name":"d"},)"
      R"("installation":["i",null,null,"l","p"]})");
  ASSERT_TRUE(secret.ok()) << secret.error();
  EXPECT_EQ(secret->user, (CloudUserRecord{"u", "e", "d"}));
  EXPECT_EQ(secret->installation.installation_label, "l");
}

TEST(RecordFromText, KindsListsAndJsonValues) {
  // Each faulty member comes first, followed by the required members it does not replace.
  const std::vector<std::pair<std::string, std::string>> base = {
      {"count", "1"}, {"total", "2"}, {"ratio", "3"}, {"summaries", "[]"}, {"payload", "null"}};
  struct Case {
    const char* key;
    const char* value;
    const char* message;
  };
  // The faulty member comes first, so its column depends on its own key and value alone: for
  // "total" the value starts at column 10 and -1 ends at 11. 9223372036854775808 is 2^63, one
  // above the largest i64, and 4294967296 is 2^32, one above the largest u32. 1e2 is a floating
  // point number even though its value is whole, and is printed as 100.0.
  const Case cases[] = {
      {"revision", "9223372036854775808",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 31"},
      {"revision", "1e2", "invalid type: floating point `100.0`, expected i64 at line 1 column 15"},
      {"count", "4294967296", "invalid value: integer `4294967296`, expected u32 at line 1 column 19"},
      {"total", "-1", "invalid value: integer `-1`, expected u64 at line 1 column 11"},
      {"ratio", R"("1")", R"(invalid type: string "1", expected f64 at line 1 column 12)"},
      {"confidence", "[]", "invalid type: sequence, expected f64 at line 1 column 14"},
      {"tags", "null", "invalid type: null, expected a sequence at line 1 column 12"},
      {"tags", R"(["a",1])", "invalid type: integer `1`, expected a string at line 1 column 14"},
      {"tags", R"(["a",])", "trailing comma at line 1 column 14"},
      {"tags", R"(["a" "b"])", "expected `,` or `]` at line 1 column 14"},
      {"summaries", "[3]",
       "invalid type: integer `3`, expected struct SessionCommandOutputSummary at line 1 column 15"},
      {"summaries", R"([{"outputLines":1}])", "missing field `outputBytes` at line 1 column 31"},
      {"mode", "null", "invalid type: null, expected a string at line 1 column 12"},
  };
  for (const Case& c : cases) {
    std::string json = std::string("{\"") + c.key + "\":" + c.value;
    for (const auto& [key, value] : base) {
      // Compares contents, since key is a std::string. Leaving out the member under test keeps the
      // document free of a repeated key.
      if (key != c.key) json += ",\"" + key + "\":" + value;
    }
    json += "}";
    Result<KindProbe> result = parse_record_text<KindProbe>(json);
    EXPECT_FALSE(result.ok()) << json;
    EXPECT_EQ(result.error(), c.message) << json;
  }
  EXPECT_EQ(parse_record_text<KindProbe>(R"({"payload":[1,)").error(),
            "EOF while parsing a value at line 1 column 14");
  EXPECT_EQ(parse_record_text<KindProbe>(R"({"count":1,"count":1})").error(),
            "duplicate field `count` at line 1 column 18");
  // The record's own brace and a JSON value's arrays share the nesting budget: 127 may be
  // open, the 128th fails at its bracket.
  const auto nested_payload = [](int depth) {
    // The prefix {"payload": is 11 bytes long, so the nth bracket stands at column 11 + n and the
    // final brace at 12 + 2 * depth.
    return R"({"payload":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
  };
  // Reaching the missing-field message proves that the depth was accepted: 126 arrays and the
  // record's brace make 127 levels, and the closing brace is at 12 + 252 = 264.
  EXPECT_EQ(parse_record_text<KindProbe>(nested_payload(126)).error(),
            "missing field `count` at line 1 column 264");
  // One array more makes 128 levels with the record's brace, so the 127th bracket fails, at column
  // 11 + 127 = 138.
  EXPECT_EQ(parse_record_text<KindProbe>(nested_payload(127)).error(),
            "recursion limit exceeded at line 1 column 138");

  // A JSON-value field keeps the later of two repeated keys inside its own objects.
  Result<KindProbe> probe = parse_record_text<KindProbe>(
      R"({"count":7,"total":8,"ratio":1,"summaries":[[1,2,true,false,true,false]],)"
      R"("payload":{"k":1,"k":{"z":[]}},"confidence":2,"revision":null,"tags":[]})");
  ASSERT_TRUE(probe.ok()) << probe.error();
  EXPECT_EQ(probe->payload, *parse_json_value(R"({"k":{"z":[]}})"));
  // An integer in the text is accepted for a floating point member; the reverse, 1e2 for an i64,
  // is refused in the table above.
  EXPECT_EQ(probe->confidence, 2.0);
  // The key is absent from the document, so this is the default stated in the record's table
  // rather than an empty string.
  EXPECT_EQ(probe->mode, "auto");
  ASSERT_EQ(probe->summaries.size(), 1u);
  EXPECT_TRUE(probe->summaries[0].has_warning);

  // The array form may leave out trailing defaulted fields only.
  probe = parse_record_text<KindProbe>(R"([1,2,3.5,null,null,["t"],[],{"a":1}])");
  ASSERT_TRUE(probe.ok()) << probe.error();
  EXPECT_EQ(probe->tags, std::vector<std::string>{"t"});
  EXPECT_EQ(probe->mode, "auto");
  // Five elements, yet the length is 6: field 5, the tags, is defaulted and filled with an empty
  // list, and field 6, the summaries, is the first that must be present.
  EXPECT_EQ(parse_record_text<KindProbe>(R"([1,2,3.5,null,null])").error(),
            "invalid length 6, expected struct KindProbe with 9 elements at line 1 column 19");
}

// One fault, read from text and from the value of the same text: where the two roads part.
TEST(RecordRoads, SameFaultFromTextAndFromValue) {
  struct Case {
    const char* input;
    const char* from_text;
    const char* from_value;
  };
  // In the first case both members are faulty. Text reports username because it comes first in the
  // document, whereas the value road meets password first. In the repeated-key case the text road
  // stops at the third key without reading the 3; the value tree has already replaced "b" with it,
  // so that road sees a wrong kind.
  const Case cases[] = {
      // Document order against byte order of the keys.
      {R"({"username":1,"password":2})", "invalid type: integer `1`, expected a string at line 1 column 13",
       "invalid type: integer `2`, expected a string"},
      // Elements beyond the last field.
      {R"(["a","b",null,1])", "trailing characters at line 1 column 15",
       "invalid length 4, expected fewer elements in array"},
      // A repeated key: the record refuses it, the value tree keeps the later value.
      {R"({"username":"a","password":"b","password":3})", "duplicate field `password` at line 1 column 41",
       "invalid type: integer `3`, expected a string"},
      {R"({"password":"b"})", "missing field `username` at line 1 column 16", "missing field `username`"},
      {R"([])", "invalid length 0, expected struct StoredCredentialSecret with 3 elements at line 1 column 2",
       "invalid length 0, expected struct StoredCredentialSecret with 3 elements"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_record_text<StoredCredentialSecret>(c.input).error(), c.from_text) << c.input;
    Result<JsonValue> value = parse_json_value(c.input);
    // These faults are all at record level, so the plain JSON parse must succeed before the value
    // road can be compared.
    ASSERT_TRUE(value.ok()) << value.error();
    EXPECT_EQ(read_record_from_json_value<StoredCredentialSecret>(*value).error(), c.from_value) << c.input;
  }
}

TEST(RecordFromText, InPlaceReadersLeaveTheReaderBehindTheValue) {
  // The positions below are byte offsets from 0, while the columns in messages count from 1.
  JsonTextInput in(R"({"username":"a","password":"b"} ,["u","e"] x)");
  Result<StoredCredentialSecret> secret = read_record_from_text<StoredCredentialSecret>(in);
  ASSERT_TRUE(secret.ok()) << secret.error();
  // The first record is 31 bytes long, and the blank after it has not been consumed.
  EXPECT_EQ(in.position(), 31u);
  // The peek is needed for more than the check: it moves past the blank, so that advance() takes
  // the comma and the next read starts at the bracket.
  ASSERT_EQ(in.peek(), ',');
  in.advance();
  Result<CloudUserRecord> user = read_record_from_text<CloudUserRecord>(in);
  ASSERT_TRUE(user.ok()) << user.error();
  // The array covers offsets 33 to 41. It has two elements for three fields, and the last one
  // takes its default. The stray x is at offset 43, hence column 44 in the error below.
  EXPECT_EQ(in.position(), 42u);
  EXPECT_EQ(in.expect_end().error(), "trailing characters at line 1 column 44");
}

TEST(RecordFromText, GenericFieldReaders) {
  // An empty message marks a case that must succeed; value is compared in those cases alone.
  struct OptionalTextCase {
    const char* input;
    std::optional<std::string> value;
    const char* message;
  };
  const OptionalTextCase texts[] = {
      {" null", std::nullopt, ""},
      {R"( "a\tb")", "a\tb", ""},
      {" nul", std::nullopt, "EOF while parsing a value at line 1 column 4"},
      {" nulx", std::nullopt, "expected ident at line 1 column 5"},
      {" 5", std::nullopt, "invalid type: integer `5`, expected a string at line 1 column 2"},
      {"", std::nullopt, "EOF while parsing a value at line 1 column 0"},
  };
  for (const OptionalTextCase& c : texts) {
    JsonTextInput in(c.input);
    Result<std::optional<std::string>> result = read_optional_text_from_text(in);
    if (*c.message == '\0') {
      ASSERT_TRUE(result.ok()) << c.input << ": " << result.error();
      EXPECT_EQ(*result, c.value) << c.input;
    } else {
      EXPECT_EQ(result.error(), c.message) << c.input;
    }
  }

  // The caller takes the opening bracket, and the flag tells the element reader whether this is
  // the first element, before which no comma is due.
  JsonTextInput integers("[null, -3, 4.5]");
  ASSERT_EQ(integers.peek(), '[');
  integers.advance();
  // Two layers of optional: the outer one is empty when the array has ended, the inner one when
  // the element is null. Here the outer holds a value and the inner is none.
  EXPECT_EQ(read_next_array_element<std::optional<std::int64_t>>(integers, true).value(),
            std::optional<std::optional<std::int64_t>>(std::optional<std::int64_t>()));
  EXPECT_EQ(read_next_array_element<std::optional<std::int64_t>>(integers, false).value(),
            std::optional<std::optional<std::int64_t>>(-3));
  EXPECT_EQ(read_next_array_element<std::optional<std::int64_t>>(integers, false).error(),
            "invalid type: floating point `4.5`, expected i64 at line 1 column 14");

  JsonTextInput floats("[7, null]");
  floats.advance();
  EXPECT_EQ(read_next_array_element<std::optional<double>>(floats, true).value(),
            std::optional<std::optional<double>>(7.0));
  // The reader stands at the comma after 7. A reader of a single value does not step over it, so
  // the call fails although a null follows.
  Result<std::optional<double>> second_float = read_optional_float_from_text(floats);
  EXPECT_FALSE(second_float.ok());  // the comma is the array reader's to take
  JsonTextInput end("[1]");
  end.advance();
  ASSERT_TRUE(read_next_array_element<std::int64_t>(end, true).ok());
  // At the closing bracket the outer optional is empty, which is how a caller's loop learns that
  // the array is over, as opposed to an error.
  EXPECT_EQ(read_next_array_element<std::int64_t>(end, false).value(), std::nullopt);

  JsonTextInput skip(R"({"a":[{"b":"\u0041"}]}  7)");
  // Skipping stops right after the closing brace; the integer read that follows passes over the
  // two blanks itself.
  ASSERT_TRUE(skip_json_value(skip).ok());
  EXPECT_EQ(read_optional_integer_from_text(skip).value(), 7);
}

}  // namespace
}  // namespace halvion::sample
