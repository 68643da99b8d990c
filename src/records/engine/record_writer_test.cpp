/*
 * Pins the three output forms of a declared record to exact text and then reads compact text back.
 * The compact and pretty tests expect keys in declaration order, while the value-form tests expect
 * them sorted by byte. The last test sends records through the writer and parse_record_text, so a
 * change on either side that breaks their agreement shows there. The records come from the shared
 * sample header, and full_secret supplies one that several tests use.
 */
#include "records/engine/record_writer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "records/engine/record_text_reader.h"
#include "records/engine/sample_records_for_test.h"
#include "records/json/json_value_writer.h"

namespace halvion::sample {
namespace {

// The quote in the token forces an escape. The workspace name, app version and both time fields
// stay unset, so callers also see absent optionals.
CloudInstallationSecret full_secret() {
  CloudInstallationSecret secret;
  secret.access_token = "tok\"1";
  secret.installation.id = "i1";
  secret.installation.default_workspace_id = "w1";
  secret.installation.installation_label = "Desk";
  secret.installation.platform = "linux";
  secret.user = CloudUserRecord{"u1", "e@x", "Ann"};
  return secret;
}

TEST(RecordWriter, CompactKeepsDeclarationOrderAndWritesAbsentAsNull) {
  EXPECT_EQ(record_to_compact_json(full_secret()),
            R"({"accessToken":"tok\"1","installation":{"id":"i1","defaultWorkspaceId":"w1",)"
            R"("defaultWorkspaceName":null,"installationLabel":"Desk","platform":"linux",)"
            R"("appVersion":null,"revokedAt":null,"lastSeenAt":null},)"
            R"("user":{"id":"u1","email":"e@x","displayName":"Ann"}})");
  // Even a field declared with optional_field keeps its key when absent: port is written as null,
  // not left out.
  EXPECT_EQ(record_to_compact_json(StoredCredentialSecret{"a", "b", std::nullopt}),
            R"({"username":"a","password":"b","port":null})");
}

TEST(RecordWriter, ListsOfRecordsAndEmptyLists) {
  std::vector<CloudUserRecord> users = {{"u1", "a", ""}, {"u2", "b", "B"}};
  EXPECT_EQ(record_to_compact_json(users),
            R"([{"id":"u1","email":"a","displayName":""},{"id":"u2","email":"b","displayName":"B"}])");
  EXPECT_EQ(record_to_compact_json(std::vector<CloudUserRecord>{}), "[]");
}

TEST(RecordWriter, EveryKind) {
  KindProbe probe;
  probe.count = 4294967295u;
  probe.total = 18446744073709551615ull;
  probe.ratio = 0.5;
  probe.confidence = std::numeric_limits<double>::infinity();
  probe.revision = -7;
  probe.tags = {"a", "b"};
  // The braces fill members in struct order: 3 lines, 40 bytes, then output, error, warning and
  // truncated flags.
  probe.summaries = {SessionCommandOutputSummary{3, 40, true, false, true, false}};
  probe.payload = JsonValue(JsonArray{JsonValue(1), JsonValue("x")});
  probe.mode = "manual";
  EXPECT_EQ(record_to_compact_json(probe),
            R"({"count":4294967295,"total":18446744073709551615,"ratio":0.5,"confidence":null,)"
            R"("revision":-7,"tags":["a","b"],"summaries":[{"outputLines":3,"outputBytes":40,)"
            R"("hasOutput":true,"hasError":false,"hasWarning":true,"truncated":false}],)"
            R"("payload":[1,"x"],"mode":"manual"})");
}

TEST(RecordWriter, PrettyIndentsByTwoBlanksWithInlineEmptyListAndNoFinalLineFeed) {
  KindProbe probe;
  // A whole-valued double must still look like a float, so 2 is expected as 2.0.
  probe.ratio = 2;
  probe.summaries = {SessionCommandOutputSummary{}};
  // An empty object stays on one line as {}, like the untouched tags list, which gives [].
  probe.payload = JsonValue(JsonObject{});
  EXPECT_EQ(record_to_pretty_json(probe),
            "{\n"
            "  \"count\": 0,\n"
            "  \"total\": 0,\n"
            "  \"ratio\": 2.0,\n"
            "  \"confidence\": null,\n"
            "  \"revision\": null,\n"
            "  \"tags\": [],\n"
            "  \"summaries\": [\n"
            "    {\n"
            "      \"outputLines\": 0,\n"
            "      \"outputBytes\": 0,\n"
            "      \"hasOutput\": false,\n"
            "      \"hasError\": false,\n"
            "      \"hasWarning\": false,\n"
            "      \"truncated\": false\n"
            "    }\n"
            "  ],\n"
            "  \"payload\": {},\n"
            "  \"mode\": \"\"\n"
            "}");
}

// Key ranks for CloudUserRecord are 2, 1, 0, so its first declared field lands last in the tree.
TEST(RecordWriter, ValueFormOrdersKeysByTheirBytes) {
  // Declaration order is id, email, displayName; capitals sort before small letters.
  EXPECT_EQ(write_json_compact(record_to_value(CloudUserRecord{"u1", "e", "D"})),
            R"({"displayName":"D","email":"e","id":"u1"})");
  EXPECT_EQ(write_json_compact(record_to_value(full_secret().installation)),
            R"({"appVersion":null,"defaultWorkspaceId":"w1","defaultWorkspaceName":null,)"
            R"("id":"i1","installationLabel":"Desk","lastSeenAt":null,"platform":"linux",)"
            R"("revokedAt":null})");
}

// The number kind follows the C++ type of the field, not its value: the same 5 is unsigned from
// total and signed from revision. A 5 scanned from text would be unsigned in both places.
TEST(RecordWriter, ValueFormKeepsNumberKindsAndNullsANonFiniteFloat) {
  KindProbe probe;
  probe.total = 5;
  probe.revision = 5;
  probe.ratio = std::nan("");
  JsonValue value = record_to_value(probe);
  const JsonObject& object = value.as_object();
  EXPECT_EQ(object.find("total")->number_kind(), JsonNumberKind::unsigned_integer);
  EXPECT_EQ(object.find("revision")->number_kind(), JsonNumberKind::signed_integer);
  EXPECT_TRUE(object.find("ratio")->is_null());
}

TEST(RecordWriter, CompactTextReadsBackAsTheSameRecord) {
  CloudInstallationSecret secret = full_secret();
  Result<CloudInstallationSecret> back =
      parse_record_text<CloudInstallationSecret>(record_to_compact_json(secret));
  // ASSERT leaves the test on failure, so the dereference below is not reached without a record.
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, secret);

  KindProbe probe;
  // NaN never equals itself, so a probe holding it could not pass the final comparison. It is
  // reset before that point.
  probe.confidence = std::numeric_limits<double>::quiet_NaN();
  probe.ratio = -0.0;
  // The largest 64-bit value sits right at the edge of scan_number's overflow check: before the
  // last digit the magnitude is 1844674407370955161, equal to (UINT64_MAX - 5) / 10, so it stays
  // an integer.
  probe.total = 18446744073709551615ull;
  probe.payload = JsonValue(JsonObject::from_members({{"k", JsonValue(true)}}));
  probe.mode = "x";
  Result<KindProbe> probe_back = parse_record_text<KindProbe>(record_to_compact_json(probe));
  ASSERT_TRUE(probe_back.ok()) << probe_back.error();
  // A float that was not finite was written as null and comes back absent.
  EXPECT_FALSE(probe_back->confidence.has_value());
  // Equality treats -0.0 and 0.0 as the same, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(probe_back->ratio));
  probe.confidence.reset();
  EXPECT_EQ(*probe_back, probe);
}

}  // namespace
}  // namespace halvion::sample
