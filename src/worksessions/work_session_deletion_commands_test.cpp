// Deleting archived Work Sessions through the real program over a real database file: the
// refusals, what goes and what stays, and a failure half way that must change nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "worksessions/testing/export_seed.h"
#include "worksessions/testing/work_session_invoke_fixture.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using testing::kExportSeedSql;

class WorkSessionDeletion : public testing::WorkSessionInvokeTest {
 protected:
  testing::InvokeAnswer delete_archived(const std::string& id_json) {
    return invoke("work_session_delete_archived", R"({"workSessionId":)" + id_json + "}");
  }

  // Every row a deletion may touch, as "table: columns", one table after another.
  std::vector<std::string> every_row() {
    struct Table {
      const char* name;
      const char* sql;
    };
    const Table tables[] = {
        {"work_sessions", "SELECT id, status FROM work_sessions ORDER BY id"},
        {"links",
         "SELECT work_session_id, device_id, unlinked_at FROM work_session_links ORDER BY 1, 2"},
        {"troubleshooting", "SELECT work_session_id, ticket FROM troubleshooting_contexts"},
        {"provisioning", "SELECT work_session_id, customer FROM provisioning_contexts"},
        {"timeline", "SELECT id, work_session_id FROM operational_timeline_events ORDER BY id"},
        {"evidence", "SELECT id, work_session_id FROM operational_evidence ORDER BY id"},
        {"recordings", "SELECT id, work_session_id FROM session_history_sessions ORDER BY id"},
        {"commands",
         "SELECT session_id, command_index, work_session_id, command "
         "FROM session_history_commands ORDER BY 1, 2"},
    };
    std::vector<std::string> all;
    for (const Table& table : tables) {
      for (const std::string& row : rows(table.sql)) all.push_back(table.name + (": " + row));
    }
    return all;
  }

  // The seed with ws-core archived and a provisioning form too, so every table has a row.
  void seed_archived() {
    run_sql(kExportSeedSql);
    run_sql(
        "UPDATE work_sessions SET status = 'Archived', archived_at = '2026-03-04 05:00:00' "
        "WHERE id = 'ws-core';"
        "INSERT INTO provisioning_contexts (work_session_id, customer) VALUES "
        "('ws-core', 'Acme'), ('ws-other', 'Other')");
  }
};

TEST_F(WorkSessionDeletion, OnlyAnArchivedWorkSessionCanBeDeleted) {
  seed_archived();
  insert_work_session("ws-active", "Active");
  insert_work_session("ws-done", "Completed");
  insert_work_session("ws-lower", "archived");  // the status must be exactly "Archived"
  const std::vector<std::string> before = every_row();
  struct Case {
    const char* id_json;
    const char* error;
  };
  const Case cases[] = {
      {R"("ws-other")", "Only archived Work Sessions can be deleted."},  // Paused
      {R"("ws-active")", "Only archived Work Sessions can be deleted."},
      {R"("ws-done")", "Only archived Work Sessions can be deleted."},
      {R"("ws-lower")", "Only archived Work Sessions can be deleted."},
      {R"("ghost")", "Work Session not found."},
      {R"("  ")", "Work Session not found."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(delete_archived(c.id_json), failed(c.error)) << c.id_json;
  }
  EXPECT_EQ(every_row(), before);
}

TEST_F(WorkSessionDeletion, RemovesWhatIsItsOwnAndDetachesTheRecordings) {
  seed_archived();
  EXPECT_EQ(delete_archived(R"(" \u00a0ws-core\t")"), answered("null"));
  EXPECT_EQ(every_row(), (std::vector<std::string>{
                             "work_sessions: ws-other|Paused",
                             "provisioning: ws-other|Other",
                             "timeline: tl-9|ws-other",
                             "evidence: ev-9|ws-other",
                             "recordings: history-1|NULL",
                             "recordings: history-2|ws-other",
                             "commands: history-1|0|NULL|show bgp summary",
                             "commands: history-1|1|NULL|show clock",
                             "commands: history-2|0|ws-other|show version",
                             "commands: history-2|1|NULL|ping 10.0.0.9",
                         }));
  // The detached recordings stay whole in the session history.
  EXPECT_EQ(rows("SELECT count(*), sum(length(raw_terminal_stream)) FROM session_history_sessions"),
            std::vector<std::string>{"2|4"});
  EXPECT_EQ(delete_archived(R"("ws-core")"), failed("Work Session not found."));
}

TEST_F(WorkSessionDeletion, AFailingStatementLeavesEverythingAsItWas) {
  seed_archived();
  // The fourth statement (evidence) fails after the recordings were detached and the
  // timeline deleted: all of it must come back.
  run_sql(
      "CREATE TRIGGER keep_evidence BEFORE DELETE ON operational_evidence "
      "BEGIN SELECT RAISE(ABORT, 'evidence is kept'); END");
  const std::vector<std::string> before = every_row();
  EXPECT_EQ(delete_archived(R"("ws-core")"),
            failed("Inventory database error: evidence is kept"));
  EXPECT_EQ(every_row(), before);
  EXPECT_EQ(rows("SELECT count(*) FROM session_history_commands WHERE work_session_id = 'ws-core'"),
            std::vector<std::string>{"3"});
}

}  // namespace
}  // namespace halvion
