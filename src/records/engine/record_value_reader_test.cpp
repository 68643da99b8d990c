/*
 * Turns JSON text into value trees, reads records out of them, and compares either the whole error
 * text or the resulting fields. The text is parsed first, and the tree then goes through the
 * object form, the array form or the reader of a single kind. A shared helper runs tables of
 * failing input and carries on after a mismatch, while a successful read is asserted before its
 * record is opened. Expected messages depend on declaration order for arrays and on key byte order
 * for objects, so reordering or renaming a sample field changes them.
 */
#include "records/engine/record_value_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "records/engine/sample_records_for_test.h"
#include "records/json/json_value_reader.h"

namespace halvion::sample {
namespace {

// The message is compared as a whole, so a change of wording in the engine shows up here.
struct FailureCase {
  const char* json;
  const char* message;
};

// Text that does not parse fails the test without stopping it; the default value returned then
// lets the remaining cases run.
JsonValue value_of(const char* json) {
  Result<JsonValue> value = parse_json_value(json);
  EXPECT_TRUE(value.ok()) << json << ": " << value.error();
  return value.ok() ? std::move(value).value() : JsonValue();
}

// R has to be named at the call, since nothing in the case list lets it be deduced.
template <typename R>
void expect_failures(const std::vector<FailureCase>& cases) {
  for (const FailureCase& c : cases) {
    // The tree is a temporary that is gone after this statement. That is fine because reading from
    // a const tree copies the texts into the record.
    Result<R> result = read_record_from_json_value<R>(value_of(c.json));
    EXPECT_FALSE(result.ok()) << c.json;
    EXPECT_EQ(result.error(), c.message) << c.json;
  }
}

TEST(RecordFromValue, StoredCredentialSecretFailures) {
  // An object is read in key order and returns at the first fault, before missing fields are
  // looked for: with both texts wrong, `password` sorts before `username`, so integer 2 is
  // reported, not 1. The array of two fails although `port` may be null, because an optional field
  // that is not defaulted still needs its element; in object form the same field may be left out.
  expect_failures<StoredCredentialSecret>({
      {R"({})", "missing field `username`"},
      {R"({"username":"a"})", "missing field `password`"},
      // Keys match exactly, case included.
      {R"({"Username":"a","password":"b"})", "missing field `username`"},
      {R"({"username":null,"password":"b"})", "invalid type: null, expected a string"},
      {R"({"username":"a","password":"b","port":65536})",
       "invalid value: integer `65536`, expected u16"},
      {R"({"username":"a","password":"b","port":-1})", "invalid value: integer `-1`, expected u16"},
      {R"({"username":"a","password":"b","port":22.0})",
       "invalid type: floating point `22.0`, expected u16"},
      {R"({"username":"a","password":"b","port":-0})",
       "invalid type: floating point `-0.0`, expected u16"},
      {R"({"username":"a","password":"b","port":"22"})", R"(invalid type: string "22", expected u16)"},
      // A value fault wins over a missing field, and of two faults the lower key's.
      {R"({"port":70000})", "invalid value: integer `70000`, expected u16"},
      {R"({"username":1,"password":2})", "invalid type: integer `2`, expected a string"},
      {R"({"username":[],"password":"p","zz":{"deep":[[[{}]]]}})",
       "invalid type: sequence, expected a string"},
      {R"({"username":{},"password":"p"})", "invalid type: map, expected a string"},
      {R"(["a","b"])", "invalid length 2, expected struct StoredCredentialSecret with 3 elements"},
      {R"([])", "invalid length 0, expected struct StoredCredentialSecret with 3 elements"},
      {R"(["a","b",null,1])", "invalid length 4, expected fewer elements in array"},
      // The elements are read before the length is judged.
      {R"(["a",1,null,1])", "invalid type: integer `1`, expected a string"},
      {R"(5)", "invalid type: integer `5`, expected struct StoredCredentialSecret"},
      {R"(null)", "invalid type: null, expected struct StoredCredentialSecret"},
      {R"("x")", R"(invalid type: string "x", expected struct StoredCredentialSecret)"},
      {R"(true)", "invalid type: boolean `true`, expected struct StoredCredentialSecret"},
  });
}

TEST(RecordFromValue, StoredCredentialSecretReads) {
  struct Case {
    const char* json;
    StoredCredentialSecret expected;
  };
  // 65535 and 0 are the ends of the u16 range. Spaces and empty texts must come through unchanged,
  // and the unknown `other` is passed over whatever it nests.
  const Case cases[] = {
      {R"({"username":"a","password":"b"})", {"a", "b", std::nullopt}},
      {R"({"username":"a","password":"b","port":null})", {"a", "b", std::nullopt}},
      {R"({"username":"","password":" b ","port":65535,"other":[1,{"x":null}]})",
       {"", " b ", 65535}},
      {R"(["a","b",null])", {"a", "b", std::nullopt}},
      {R"(["a","b",0])", {"a", "b", 0}},
  };
  for (const Case& c : cases) {
    Result<StoredCredentialSecret> result = read_record_from_json_value<StoredCredentialSecret>(value_of(c.json));
    // A fatal check, because the next line dereferences the result.
    ASSERT_TRUE(result.ok()) << c.json << ": " << result.error();
    EXPECT_EQ(*result, c.expected) << c.json;
  }
}

TEST(RecordFromValue, AliasesDefaultsAndLengths) {
  // `displayName` and `display_name` first differ at the eighth character, where N (0x4E) sorts
  // before the underscore (0x5F). The order in the JSON text therefore has no effect on which of
  // the two is met first.
  expect_failures<CloudUserRecord>({
      // The camelCase key sorts first; the alias entry is the repeat.
      {R"({"id":"u","email":"e","display_name":"a","displayName":"b"})",
       "duplicate field `displayName`"},
      // A fault under the camelCase key is met before the alias.
      {R"({"id":"u","email":"e","display_name":"a","displayName":5})",
       "invalid type: integer `5`, expected a string"},
      // Defaulted is not optional: null is refused.
      {R"({"id":"u","email":"e","displayName":null})", "invalid type: null, expected a string"},
      {R"(["u1"])", "invalid length 1, expected struct CloudUserRecord with 3 elements"},
  });
  // The length in the message is the index of the first field that could not be filled, not the
  // size of the array: one element is given, indexes 1 and 2 take defaults, and index 3 fails.
  expect_failures<CloudInstallationRecord>({
      // The two optional defaulted fields before the label take none; the label is named.
      {R"(["i1"])", "invalid length 3, expected struct CloudInstallationRecord with 8 elements"},
      {R"({"id":"i","installationLabel":"l","installation_label":"m","platform":"p"})",
       "duplicate field `installationLabel`"},
  });
  // A key that differs in case counts as unknown, so it is skipped and the declared key is then
  // found missing.
  expect_failures<CloudBackendConfigRequest>({
      {R"([])", "invalid length 0, expected struct CloudBackendConfigRequest with 1 element"},
      {R"(["a","b"])", "invalid length 2, expected fewer elements in array"},
      {R"({"BackendUrl":"x"})", "missing field `backendUrl`"},
  });
  // `summary` sorts before `traceId`, so its 1 is reported; the absent `workSessionId` is never
  // reached.
  expect_failures<CloudEmitTraceRequest>({
      {R"({"summary":1,"traceId":2})", "invalid type: integer `1`, expected a string"},
      {R"({"workSessionId":5})", "invalid type: integer `5`, expected a string"},
      {R"(["w",null])", "invalid length 2, expected struct CloudEmitTraceRequest with 3 elements"},
  });

  Result<CloudUserRecord> user = read_record_from_json_value<CloudUserRecord>(value_of(R"(["u1","e1"])"));
  ASSERT_TRUE(user.ok()) << user.error();
  EXPECT_EQ(*user, (CloudUserRecord{"u1", "e1", ""}));
  // The alias on its own fills the field; it is a duplicate only when the declared key is there
  // too.
  user = read_record_from_json_value<CloudUserRecord>(
      value_of(R"({"email":"e","id":"u","display_name":"Al"})"));
  ASSERT_TRUE(user.ok()) << user.error();
  EXPECT_EQ(user->display_name, "Al");

  // Five elements serve eight fields: the null at index 1 is read as an empty optional, and the
  // last three fields are defaulted.
  Result<CloudInstallationRecord> installation = read_record_from_json_value<CloudInstallationRecord>(
      value_of(R"(["i1",null,"n","l","p"])"));
  ASSERT_TRUE(installation.ok()) << installation.error();
  EXPECT_EQ(*installation, (CloudInstallationRecord{"i1", std::nullopt, "n", "l", "p", std::nullopt,
                                                    std::nullopt, std::nullopt}));

  Result<CloudEmitTraceRequest> trace =
      read_record_from_json_value<CloudEmitTraceRequest>(value_of(R"({"workSessionId":"w","x":1})"));
  ASSERT_TRUE(trace.ok()) << trace.error();
  EXPECT_EQ(*trace, (CloudEmitTraceRequest{"w", std::nullopt, std::nullopt}));
}

TEST(RecordFromValue, NumberRangesListsAndNestedRecords) {
  // The required summaries and payload are given; one field at a time is wrong.
  const std::string base = R"("count":1,"total":2,"ratio":3,"summaries":[],"payload":null)";
  struct Case {
    const char* members;
    const char* message;
  };
  // 9223372036854775808 is 2^63, one above the i64 maximum but still an integer, so it is a value
  // fault. 18446744073709551616 is 2^64, which the tree holds as floating point, so it becomes a
  // type fault. 3.0 and 1e2 are refused for the same reason, though both are whole numbers.
  const Case cases[] = {
      {R"("revision":9223372036854775808)", "invalid value: integer `9223372036854775808`, expected i64"},
      {R"("revision":3.0)", "invalid type: floating point `3.0`, expected i64"},
      {R"("revision":1e2)", "invalid type: floating point `100.0`, expected i64"},
      {R"("revision":18446744073709551616)",
       "invalid type: floating point `1.8446744073709552e+19`, expected i64"},
      {R"("count":4294967296)", "invalid value: integer `4294967296`, expected u32"},
      {R"("total":-1)", "invalid value: integer `-1`, expected u64"},
      {R"("ratio":"1")", R"(invalid type: string "1", expected f64)"},
      {R"("confidence":true)", "invalid type: boolean `true`, expected f64"},
      {R"("tags":null)", "invalid type: null, expected a sequence"},
      {R"("tags":["a",1])", "invalid type: integer `1`, expected a string"},
      {R"("summaries":{})", "invalid type: map, expected a sequence"},
      {R"("summaries":[3])", "invalid type: integer `3`, expected struct SessionCommandOutputSummary"},
      {R"("summaries":[[1,2,true,true,true]])",
       "invalid length 5, expected struct SessionCommandOutputSummary with 6 elements"},
      {R"("summaries":[{"outputLines":1}])", "missing field `outputBytes`"},
      {R"("mode":null)", "invalid type: null, expected a string"},
  };
  for (const Case& c : cases) {
    // Later members replace the base ones: the value tree keeps a repeated key's later value.
    const std::string json = "{" + base + "," + c.members + "}";
    // A repeated `count` reaches the reader as one member, so these cases get the value's own
    // message and not the duplicate field one.
    Result<KindProbe> result = read_record_from_json_value<KindProbe>(value_of(json.c_str()));
    EXPECT_FALSE(result.ok()) << json;
    EXPECT_EQ(result.error(), c.message) << json;
  }

  // Integers sit at the limits of their kinds, and the integer -5 is accepted for a floating point
  // field. The two summaries use different forms, since the form is chosen anew for every list
  // element.
  Result<KindProbe> probe = read_record_from_json_value<KindProbe>(value_of(
      R"({"count":4294967295,"total":18446744073709551615,"ratio":-5,"confidence":null,)"
      R"("revision":-9223372036854775808,"tags":["a"],"payload":{"b":[1,2],"a":null},)"
      R"("summaries":[[1,2,true,false,true,false],{"outputLines":-3,"outputBytes":9223372036854775807,)"
      R"("hasOutput":false,"hasError":true,"hasWarning":false,"truncated":true}]})"));
  ASSERT_TRUE(probe.ok()) << probe.error();
  EXPECT_EQ(probe->count, 4294967295u);
  EXPECT_EQ(probe->total, 18446744073709551615ull);
  EXPECT_EQ(probe->ratio, -5.0);
  EXPECT_FALSE(probe->confidence.has_value());
  EXPECT_EQ(probe->revision, INT64_MIN);
  EXPECT_EQ(probe->tags, std::vector<std::string>{"a"});
  // Members are held in key order, so the order they were written in makes no difference to
  // equality.
  EXPECT_EQ(probe->payload, value_of(R"({"a":null,"b":[1,2]})"));
  // Stops the test before the list is indexed.
  ASSERT_EQ(probe->summaries.size(), 2u);
  EXPECT_EQ(probe->summaries[0], (SessionCommandOutputSummary{1, 2, true, false, true, false}));
  EXPECT_EQ(probe->summaries[1].output_bytes, INT64_MAX);
  EXPECT_EQ(probe->mode, "auto");  // the stated default
}

TEST(RecordFromValue, NestedAndOwnedReads) {
  // A nested fault comes out unchanged, with no mention of the outer key. In the array of three,
  // `l` and `p` land in the optional fields at indexes 1 and 2, so the label at index 3 is what is
  // lacking.
  expect_failures<CloudInstallationSecret>({
      {R"({"accessToken":"t","installation":{"id":"i","platform":"p"}})",
       "missing field `installationLabel`"},
      {R"({"accessToken":"t","installation":null})",
       "invalid type: null, expected struct CloudInstallationRecord"},
      {R"({"accessToken":"t","installation":["i","l","p"],"user":null})",
       "invalid length 3, expected struct CloudInstallationRecord with 8 elements"},
  });

  // `access_token` is not an alias in this record: it is passed over, where an alias would have
  // been reported as a duplicate.
  JsonValue reply = value_of(
      R"({"access_token":"x","accessToken":"tok","installation":["i",null,null,"l","p"],"user":["u","e"]})");
  // The texts are moved out of the tree, so `reply` must not be read after this call.
  Result<CloudInstallationSecret> secret =
      read_record_from_owned_json_value<CloudInstallationSecret>(std::move(reply));
  ASSERT_TRUE(secret.ok()) << secret.error();
  EXPECT_EQ(secret->access_token, "tok");
  EXPECT_EQ(secret->installation.platform, "p");
  EXPECT_EQ(secret->user, (CloudUserRecord{"u", "e", ""}));

  // The entries that the argument readers call once they have looked at the kind.
  EXPECT_EQ(read_record_from_array<CloudBackendConfigRequest>(JsonArray{}).error(),
            "invalid length 0, expected struct CloudBackendConfigRequest with 1 element");
  // The object belongs to a temporary tree that lives until the end of this statement, long enough
  // for its text to be copied.
  Result<CloudBackendConfigRequest> config =
      read_record_from_object<CloudBackendConfigRequest>(value_of(R"({"backendUrl":" x "})").as_object());
  ASSERT_TRUE(config.ok()) << config.error();
  EXPECT_EQ(config->backend_url, " x ");

  // The first two elements are read well, one in each form, but the 7 fails the whole list; the
  // message does not say at which index.
  Result<std::vector<CloudUserRecord>> users = read_kind_from_json_value<std::vector<CloudUserRecord>>(
      value_of(R"([["a","b"],{"id":"c","email":"d"},7])"));
  EXPECT_EQ(users.error(), "invalid type: integer `7`, expected struct CloudUserRecord");
}

}  // namespace
}  // namespace halvion::sample
