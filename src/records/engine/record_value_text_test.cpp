/*
 * Checks append_record_value_compact, which turns a record straight into compact text, against the
 * longer route of building a value tree with record_to_value and writing it with
 * write_json_compact. The first test sends records through both routes with a filter that changes
 * nothing and expects equal bytes. The second passes a filter that replaces texts and compares
 * with a literal.
 */
#include "records/engine/record_value_text.h"

#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "records/engine/sample_records_for_test.h"
#include "records/json/json_value_writer.h"

namespace halvion::sample {
namespace {

std::string_view unchanged(std::string_view text) { return text; }

template <typename T>
std::string direct_text(const T& value) {
  std::string out;
  append_record_value_compact(out, value, unchanged);
  return out;
}

// Every kind, nested records and lists, escapes, control characters, non-ASCII and
// non-finite floats: the direct text is the written value tree, byte for byte.
TEST(RecordValueText, EqualsTheWrittenValueForm) {
  CloudInstallationSecret secret;
  secret.access_token = "q\"uote\\ \x01\x1f\t\r\n \xc3\xa4 \xe2\x82\xac /\x7f";
  secret.installation.id = "i1";
  // An optional that holds an empty text is written as "", while the optionals left unset here
  // come out as null.
  secret.installation.default_workspace_name = "";
  CloudInstallationSecret with_user = secret;
  with_user.user = CloudUserRecord{"u1", "e@x", "\xf0\x9f\x98\x80"};

  KindProbe probe;
  probe.count = 4294967295u;
  probe.total = 18446744073709551615ull;
  probe.ratio = -0.0;
  // Infinity has no JSON form: field_to_value turns it into null, so the direct text must do the
  // same.
  probe.confidence = std::numeric_limits<double>::infinity();
  probe.revision = -7;
  probe.tags = {"", "b\n"};
  // The trailing {} is a second summary with zeros and false throughout, not an empty list.
  probe.summaries = {SessionCommandOutputSummary{3, -40, true, false, true, false}, {}};
  probe.payload = JsonValue(JsonObject::from_members(
      {{"z", JsonValue(JsonArray{JsonValue(1e16), JsonValue(), JsonValue("x")})},
       {"a", JsonValue(false)}}));
  KindProbe nan_probe;
  nan_probe.ratio = std::numeric_limits<double>::quiet_NaN();
  nan_probe.confidence = 1.5e-7;

  EXPECT_EQ(direct_text(secret), write_json_compact(record_to_value(secret)));
  EXPECT_EQ(direct_text(with_user), write_json_compact(record_to_value(with_user)));
  EXPECT_EQ(direct_text(probe), write_json_compact(record_to_value(probe)));
  EXPECT_EQ(direct_text(nan_probe), write_json_compact(record_to_value(nan_probe)));
  const std::vector<CloudUserRecord> users = {{"u1", "a", ""}, {"u2", "b", "B"}};
  EXPECT_EQ(direct_text(users), write_json_compact(record_to_value(users)));
  // Compared with a literal, so this check does not depend on the value tree.
  EXPECT_EQ(direct_text(std::vector<CloudUserRecord>{}), "[]");
  EXPECT_EQ(direct_text(std::optional<CloudUserRecord>()), "null");
}

TEST(RecordValueText, FilterMapsEveryTextButNoKey) {
  KindProbe probe;
  probe.tags = {"keep", "mode x"};
  probe.payload = JsonValue(JsonObject::from_members(
      {{"mode", JsonValue("x ray")}, {"n", JsonValue(JsonArray{JsonValue("x"), JsonValue(2)})}}));
  probe.mode = "x";
  std::string out;
  append_record_value_compact(out, probe, [](std::string_view text) {
    // Both results are views: the text passes through as it came, and the literal outlives the
    // call.
    return text.find('x') == std::string_view::npos ? text : std::string_view("[r]");
  });
  // Keys stand in byte order, so confidence comes before count. Inside payload "x ray" becomes
  // "[r]" while the number 2 stays.
  EXPECT_EQ(out,
            R"({"confidence":null,"count":0,"mode":"[r]","payload":{"mode":"[r]","n":["[r]",2]},)"
            R"("ratio":0.0,"revision":null,"summaries":[],"tags":["keep","[r]"],"total":0})");
}

}  // namespace
}  // namespace halvion::sample
