/*
 * Checks the guards against rows written straight into an inventory database, so that statuses and
 * times the commands would not store can be tried too. Each table-driven test clears the Work
 * Sessions, inserts one row under a fixed id, asks the guard and compares its answer as text. The
 * last test keeps a single row and varies the id instead.
 */
#include "worksessions/work_session_guards.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

using WorkSessionGuards = testing::InventoryDatabaseTest;

// A Work Session row with the given lifecycle columns ("NULL" for none, else quoted).
void insert_lifecycle(SqliteConnection& db, const std::string& status, const std::string& ended_at,
                      const std::string& archived_at) {
  // An empty string becomes '' and so stays distinct from NULL, which the cases need because both
  // must count as no end. Quotes inside a value are not doubled, so values must not contain any.
  const auto sql_value = [](const std::string& v) { return v == "NULL" ? v : "'" + v + "'"; };
  testing::run(db, "INSERT INTO work_sessions (id, session_type, reference, status, ended_at, "
                   "archived_at) VALUES ('ws-1', 'Audit', 'A-1', '" + status + "', " +
                       sql_value(ended_at) + ", " + sql_value(archived_at) + ")");
}

// Folds success and refusal into one text, so a single comparison checks both the verdict and the
// exact message.
std::string outcome(const Status& status) { return status.ok() ? "ok" : status.error(); }

// The first Completed case mixes the two time forms on purpose: as plain text, "2024-05-01T09:00"
// sorts after "2024-05-01 12:00", because 'T' comes after a space. Only a comparison of the times
// themselves accepts it.
TEST_F(WorkSessionGuards, ActivityIsAcceptedOnlyAtOrBeforeTheEnd) {
  struct Case {
    std::string status, ended_at, archived_at;
    // No value means the activity carries no time; an empty string is a time that is present but
    // cannot be read.
    std::optional<std::string> time;
    std::string expected;
  };
  // The same text answers a late activity, a missing or unreadable time and a Work Session without
  // a usable end, so the cases tell these apart only by their input.
  const std::string completed_late = "Completed Work Sessions cannot receive new timeline events.";
  const std::string archived_late = "Archived Work Sessions cannot receive new timeline events.";
  const Case cases[] = {
      {"Active", "NULL", "NULL", std::nullopt, "ok"},
      {"Paused", "NULL", "NULL", std::nullopt, "ok"},
      {"Paused", "NULL", "NULL", "2999-01-01T00:00:00.000Z", "ok"},
      // Completed at 12:00:00 (database form) against page times.
      {"Completed", "2024-05-01 12:00:00", "NULL", "2024-05-01T09:00:00.000Z", "ok"},
      {"Completed", "2024-05-01 12:00:00", "NULL", "2024-04-30T23:59:59.999Z", "ok"},
      {"Completed", "2024-05-01 12:00:00", "NULL", "2024-05-01T12:00:00.000Z", "ok"},
      {"Completed", "2024-05-01 12:00:00", "NULL", "2024-05-01 12:00:00", "ok"},
      {"Completed", "2024-05-01T12:00:00.250Z", "NULL", "2024-05-01 12:00:00", "ok"},
      // An end to the whole second takes in all of that second; the end's precision decides.
      {"Completed", "2024-05-01 12:00:00", "NULL", "2024-05-01T12:00:00.500Z", "ok"},
      {"Completed", "2024-05-01 12:00:00", "NULL", "2024-05-01T12:00:00.999Z", "ok"},
      {"Completed", "2024-05-01 12:00:00", "NULL", "2024-05-01T12:00:01.000Z", completed_late},
      {"Completed", "2024-05-01T12:00:00.250Z", "NULL", "2024-05-01T12:00:00.2509Z", "ok"},
      {"Completed", "2024-05-01T12:00:00.250Z", "NULL", "2024-05-01T12:00:00.251Z", completed_late},
      {"Completed", "2024-05-01T12:00:00.25Z", "NULL", "2024-05-01T12:00:00.259Z", "ok"},
      {"Completed", "2024-05-01 12:00:00", "NULL", "2024-05-01T12:05:00.000Z", completed_late},
      {"Completed", "2024-05-01 12:00:00", "NULL", std::nullopt, completed_late},
      {"Completed", "NULL", "NULL", "2000-01-01T00:00:00.000Z", completed_late},
      {"Completed", "", "NULL", "2000-01-01T00:00:00.000Z", completed_late},
      // Unreadable times cannot be shown to lie before the end.
      {"Completed", "2024-05-01 12:00:00", "NULL", "", completed_late},
      {"Completed", "2024-05-01 12:00:00", "NULL", "this morning", completed_late},
      {"Completed", "at noon", "NULL", "2000-01-01T00:00:00.000Z", completed_late},
      // Completed on the 1st, archived on the 2nd at 08:00: the archive time is the end.
      {"Archived", "2024-05-01 12:00:00", "2024-05-02 08:00:00", "2024-05-01T15:00:00.000Z", "ok"},
      {"Archived", "2024-05-01 12:00:00", "2024-05-02 08:00:00", "2024-05-02T09:00:00.000Z",
       archived_late},
      // Archived straight from Active or Paused: no ended_at.
      {"Archived", "NULL", "2024-05-02 08:00:00", "2024-05-02T08:00:00Z", "ok"},
      {"Archived", "NULL", "2024-05-02 08:00:00", "2024-05-02T08:00:00.999Z", "ok"},
      {"Archived", "2024-05-01 12:00:00", "", "2024-05-01T11:00:00.000Z", "ok"},
      {"Archived", "2024-05-01 12:00:00", "", "2024-05-01T13:00:00.000Z", archived_late},
      {"Archived", "NULL", "NULL", "2000-01-01T00:00:00.000Z", archived_late},
      {"Archived", "NULL", "2024-05-02 08:00:00", std::nullopt, archived_late},
      {"Draft", "NULL", "NULL", std::nullopt, "Unsupported Work Session status."},
  };
  for (const Case& c : cases) {
    // The id is the same in each case, so the previous row has to go before the next is inserted.
    testing::run(db(), "DELETE FROM work_sessions");
    insert_lifecycle(db(), c.status, c.ended_at, c.archived_at);
    // Goes through the loading guard, which covers the SELECT and its column order along with the
    // rule.
    EXPECT_EQ(outcome(work_session_ensure_accepts_activity(db(), "ws-1", c.time, "timeline events")),
              c.expected)
        << c.status << " ended " << c.ended_at << " archived " << c.archived_at << " at "
        << c.time.value_or("(none)");
  }
}

// "Open" is refused although the import accepts it as another word for Active: the guards know
// only the stored forms and do not normalize.
TEST_F(WorkSessionGuards, OnlyActiveAndPausedAreWritable) {
  const std::pair<std::string, std::string> cases[] = {
      {"Active", "ok"},
      {"Paused", "ok"},
      {"Completed", "Completed Work Sessions are read-only."},
      {"Archived", "Archived Work Sessions are read-only."},
      {"Open", "Unsupported Work Session status."},
  };
  for (const auto& [status, expected] : cases) {
    testing::run(db(), "DELETE FROM work_sessions");
    // No end times are needed, since this guard decides by status alone.
    insert_lifecycle(db(), status, "NULL", "NULL");
    EXPECT_EQ(outcome(work_session_ensure_writable(db(), "ws-1")), expected) << status;
  }
}

// Ids are matched exactly as given: a trailing space, a leading space or a leading no-break space
// each makes an id that no row has.
TEST_F(WorkSessionGuards, AnUnknownIdIsNotFoundAndIdsAreNotTrimmed) {
  insert_lifecycle(db(), "Active", "NULL", "NULL");
  EXPECT_EQ(outcome(work_session_ensure_exists(db(), "ws-1")), "ok");
  EXPECT_EQ(outcome(work_session_ensure_exists(db(), "ws-1 ")), "Work Session not found.");
  EXPECT_EQ(work_session_load(db(), "\u00a0ws-1").error(), "Work Session not found.");
  EXPECT_EQ(outcome(work_session_ensure_writable(db(), " ws-1")), "Work Session not found.");
  // The missing row is reported before the missing time is judged, so the text does not mention
  // evidence.
  EXPECT_EQ(outcome(work_session_ensure_accepts_activity(db(), "ws-2", std::nullopt, "evidence")),
            "Work Session not found.");
}

}  // namespace
}  // namespace halvion
