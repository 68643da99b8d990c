// The pure rules of a Work Session's cloud binding: workspace resolution with its lock and
// name rules, the title, the status word, the reply id and both request bodies.
#include "cloud/work_session_cloud_binding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"

namespace halvion {
namespace {

using Text = std::optional<std::string>;

// One row of the resolution table. The rows fill it by position, so the order of the fields must
// match the order of the values, and {} stands for an absent text.
struct ResolutionCase {
  const char* name;
  Text requested_id;
  Text requested_name;
  Text stored_id;
  Text stored_name;
  Text trace_id;
  Text default_id;
  Text default_name;
  std::string expected;  // "id|name" or the failure text
};

// Each row runs the resolver once and compares a single string, so success and failure share one
// expected column. The rows go from the requested values through the stored and default ones to
// the cases with a published trace.
TEST(WorkSessionCloudBinding, ResolvesTheWorkspaceWithItsLockAndNameRules) {
  // Both messages are spelled out here instead of using the header's constants, so a change of
  // their wording fails the test.
  const std::string select = "Select a Workspace before enabling Cloud sync.";
  const std::string locked =
      "Workspace cannot be changed after this Work Session has published an Operational Trace.";
  // The blank id in the fourth row holds U+3000, an ideographic space, which shows that trimming
  // follows Unicode and not just ASCII. The row with the stored id " ws-s " shows the opposite for
  // stored values: the spaces survive in both the id and the name that falls back to it.
  const std::vector<ResolutionCase> cases = {
      {"requested, trimmed", "  ws-a\t", " Alpha ", {}, {}, {}, {}, {}, "ws-a|Alpha"},
      {"requested without name", "ws-a", {}, {}, {}, {}, {}, {}, "ws-a|ws-a"},
      {"blank name counts as none", "ws-a", "   ", {}, {}, {}, {}, {}, "ws-a|ws-a"},
      {"blank id falls to stored", " \u3000", {}, "ws-s", "Stored", {}, "ws-d", "Def",
       "ws-s|Stored"},
      {"stored name wins over requested", "ws-s", "Other", "ws-s", "Stored", {}, {}, {},
       "ws-s|Stored"},
      {"stored id untrimmed", {}, {}, " ws-s ", {}, {}, {}, {}, " ws-s | ws-s "},
      {"stored id without name, default has another", {}, "Given", "ws-s", {}, {}, "ws-d",
       "Def", "ws-s|Given"},
      {"default when nothing else", {}, {}, {}, {}, {}, "ws-d", "Def", "ws-d|Def"},
      {"default: requested name first", "ws-d", "Mine", {}, {}, {}, "ws-d", "Def",
       "ws-d|Mine"},
      {"default without name", {}, {}, {}, {}, {}, "ws-d", {}, "ws-d|ws-d"},
      {"another id than the default", "ws-x", {}, {}, {}, {}, "ws-d", "Def", "ws-x|ws-x"},
      {"comparison is exact", "WS-D", {}, {}, {}, {}, "ws-d", "Def", "WS-D|WS-D"},
      {"none at all", {}, {}, {}, {}, {}, {}, {}, select},
      {"blank and none", "  ", "Name", {}, {}, {}, {}, {}, select},
      {"trace locks the stored workspace", "ws-b", {}, "ws-a", "A", "tr-1", {}, {}, locked},
      {"trace: the stored one passes", " ws-a ", "New name", "ws-a", "A", "tr-1", {}, {},
       "ws-a|A"},
      {"trace without stored: default bound", "ws-b", {}, {}, {}, "tr-1", "ws-d", "Def",
       locked},
      {"trace without stored: default passes", {}, {}, {}, {}, "tr-1", "ws-d", "Def",
       "ws-d|Def"},
      {"trace with neither: any passes", "ws-b", "B", {}, {}, "tr-1", {}, {}, "ws-b|B"},
      {"no trace: another workspace passes", "ws-b", "B", "ws-a", "A", {}, {}, {}, "ws-b|B"},
  };
  for (const ResolutionCase& c : cases) {
    // Both records are built anew for each row, so no value carries over from the row before.
    WorkSessionRecord record;
    record.cloud_workspace_id = c.stored_id;
    record.cloud_workspace_name = c.stored_name;
    record.last_cloud_trace_id = c.trace_id;
    CloudInstallationRecord installation;
    installation.default_workspace_id = c.default_id;
    installation.default_workspace_name = c.default_name;
    auto resolved =
        work_session_resolve_cloud_binding(record, installation, c.requested_id, c.requested_name);
    // The name is read only when resolving succeeded; otherwise the error text takes its place in
    // the comparison.
    EXPECT_EQ(resolved.ok() ? resolved->id + "|" + resolved->name : resolved.error(), c.expected)
        << c.name;
  }
}

// The title cases show that blankness is judged on the trimmed customer while the output keeps the
// stored text. " INC-1 " with "Acme" gives two spaces before the dash: one from the reference and
// one from the separator. A customer made of a space, a tab and a no-break space counts as blank.
TEST(WorkSessionCloudBinding, TitleAndStatusWord) {
  struct {
    const char* reference;
    const char* customer;
    const char* title;
  } titles[] = {
      {"INC-1", "", "INC-1"},
      {"INC-1", " \t\u00a0", "INC-1"},
      {" INC-1 ", "Acme", " INC-1  - Acme"},
      {"INC-1", " Acme ", "INC-1 -  Acme "},
  };
  for (const auto& t : titles) {
    WorkSessionRecord record;
    record.reference = t.reference;
    record.customer = t.customer;
    EXPECT_EQ(work_session_cloud_title(record), t.title) << t.customer;
  }
  // Case and trailing spaces matter: "paused" and "Paused " both miss the exact match and fall to
  // "active".
  struct {
    const char* status;
    const char* word;
  } words[] = {{"Active", "active"},       {"Paused", "paused"},   {"Completed", "completed"},
               {"Archived", "completed"},  {"paused", "active"},   {"Paused ", "active"},
               {"", "active"}};
  for (const auto& w : words) EXPECT_EQ(cloud_work_session_status_name(w.status), w.word);
}

// Covers which id wins and how strictly types are taken. An id of 7 or null inside work_session
// yields none even with a good top-level id, whereas a work_session that is a plain string is
// passed over. An empty id text is still a present id, not an absent one.
TEST(WorkSessionCloudBinding, ReplyIdAndIdempotent) {
  struct {
    const char* reply;
    Text id;
    bool idempotent;
  } cases[] = {
      {R"({"work_session":{"id":"cws-n"},"id":"cws-top","idempotent":true})", "cws-n", true},
      {R"({"work_session":{"title":"x"},"id":" cws-top "})", " cws-top ", false},
      {R"({"work_session":{"id":7},"id":"cws-top"})", {}, false},
      {R"({"work_session":{"id":null},"id":"cws-top"})", {}, false},
      {R"({"work_session":"cws-n","id":"cws-top"})", "cws-top", false},
      {R"({"id":""})", "", false},
      {R"({"id":5,"idempotent":"true"})", {}, false},
      {R"({"idempotent":1})", {}, false},
      {R"(["cws-n"])", {}, false},
      {R"("cws-n")", {}, false},
  };
  for (const auto& c : cases) {
    auto reply = parse_json_value(c.reply);
    // An assertion rather than an expectation, because the lines below dereference the parsed
    // reply.
    ASSERT_TRUE(reply.ok()) << c.reply;
    EXPECT_EQ(cloud_work_session_reply_id(*reply), c.id) << c.reply;
    EXPECT_EQ(cloud_work_session_reply_idempotent(*reply), c.idempotent) << c.reply;
  }
}

// Only the objective changes between the cases, so one record serves them all. The full texts are
// compared, which also pins the byte order of the keys and the members that the update leaves out.
TEST(WorkSessionCloudBinding, SyncAndUpdateBodiesDifferInTheirSummary) {
  WorkSessionRecord record;
  record.id = "ws-inc-1";
  record.session_type = "Investigation";
  record.reference = "INC-1";
  // The leading space shows up in the title as a double space after the dash, proving that the
  // customer is not trimmed there.
  record.customer = " Acme";
  record.status = "Archived";
  // The summaries are pieces of JSON pasted into the expected text, so a string carries its own
  // quotes and null stands bare.
  struct {
    const char* objective;
    const char* sync_summary;
    const char* update_summary;
  } cases[] = {
      {"", "null", R"("")"},
      {"  \t ", "null", R"("  \t ")"},
      {" Restore BGP\n", R"("Restore BGP")", R"(" Restore BGP\n")"},
  };
  for (const auto& c : cases) {
    record.objective = c.objective;
    EXPECT_EQ(write_json_compact(work_session_sync_body(record, "ws-a")),
              std::string(R"({"desktop_work_session_id":"ws-inc-1","status":"completed",)") +
                  R"("summary":)" + c.sync_summary +
                  R"(,"sync_enabled":true,"title":"INC-1 -  Acme","type":"Investigation",)"
                  R"("workspace_id":"ws-a"})");
    EXPECT_EQ(write_json_compact(work_session_update_body(record)),
              std::string(R"({"status":"completed","summary":)") + c.update_summary +
                  R"(,"sync_enabled":true,"title":"INC-1 -  Acme"})");
  }
}

TEST(WorkSessionCloudBinding, PathSegmentEncoding) {
  EXPECT_EQ(cloud_work_session_path("cws-AZ_az.09~"), "/api/v1/work-sessions/cws-AZ_az.09~");
  // The accented letter is two bytes in UTF-8, C3 and A9, and so gives two escapes. The percent
  // sign is escaped as well, to "%25", so existing escapes in an id would be encoded again.
  EXPECT_EQ(cloud_work_session_path("a/b c%\u00e9?#+"),
            "/api/v1/work-sessions/a%2Fb%20c%25%C3%A9%3F%23%2B");
  // An empty id is not refused: the path just ends in its slash.
  EXPECT_EQ(cloud_work_session_path(""), "/api/v1/work-sessions/");
}

}  // namespace
}  // namespace halvion
