// One Active Work Session at a time, also when two commands on two connections race.
#include "worksessions/work_session_lifecycle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "store/testing/inventory_database_test_fixture.h"
#include "store/testing/sql_probe.h"

namespace halvion {
namespace {

using WorkSessionLifecycleRace = testing::InventoryDatabaseTest;

// Gives each racing command a connection of its own to the fixture's database file. It throws on
// failure because gtest's ASSERT macros cannot be used in a function that returns a value.
SqliteConnection open_other(const testing::TempAppDir& dir) {
  auto opened = open_inventory_database(dir);
  if (!opened.ok()) throw std::runtime_error(opened.error());
  return std::move(opened).value();
}

WorkSessionCreateRequest request_for(const std::string& reference) {
  return {"Audit", reference, "", "", "", "", ""};
}

// Puts success and refusal into one text, so that a test can compare either and print both when it
// fails.
std::string outcome(const Result<WorkSessionRecord>& result) {
  return result.ok() ? "created " + result->reference : result.error();
}

// Both commands are held at the same point by a writer of the test's own, then let go
// together: had each checked for an Active one before taking the write lock, both would
// find none and both would create.
TEST_F(WorkSessionLifecycleRace, TwoConcurrentCreatesLeaveOneActiveAndOneRefusal) {
  SqliteConnection first = open_other(dir());
  SqliteConnection second = open_other(dir());
  // BEGIN IMMEDIATE takes the write lock at once, so both commands have to wait at the start of
  // their own immediate transactions.
  testing::run(db(), "BEGIN IMMEDIATE");
  // Each result is made inside its thread, so it starts out empty; it may be read only after the
  // join.
  std::optional<Result<WorkSessionRecord>> first_result, second_result;
  std::thread first_thread([&] { first_result.emplace(work_session_create(first, request_for("ONE"))); });
  std::thread second_thread(
      [&] { second_result.emplace(work_session_create(second, request_for("TWO"))); });
  // Gives both threads time to reach the lock. A thread that comes later only makes the race less
  // tight; the expected outcome is the same.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  testing::run(db(), "ROLLBACK");
  first_thread.join();
  second_thread.join();

  const std::string one = outcome(*first_result);
  const std::string two = outcome(*second_result);
  const std::string refused_after_one =
      "A Work Session is already active: ONE. Continue, pause, or finish it before creating "
      "another.";
  const std::string refused_after_two =
      "A Work Session is already active: TWO. Continue, pause, or finish it before creating "
      "another.";
  // Either command may win. The loser must name the winner's reference, which shows that it
  // checked after the winner's commit.
  EXPECT_TRUE((one == "created ONE" && two == refused_after_one) ||
              (two == "created TWO" && one == refused_after_two))
      << one << " / " << two;
  EXPECT_EQ(testing::value(db(), "SELECT COUNT(*) FROM work_sessions WHERE status = 'Active'"),
            "1");
}

// Races the other way to become Active: two paused rows resumed at once, held and released in the
// same manner.
TEST_F(WorkSessionLifecycleRace, TwoConcurrentResumesLeaveOneActive) {
  testing::run(db(), "INSERT INTO work_sessions (id, session_type, reference, status) VALUES "
                     "('ws-1', 'Audit', 'ONE', 'Paused'), ('ws-2', 'Audit', 'TWO', 'Paused')");
  SqliteConnection first = open_other(dir());
  SqliteConnection second = open_other(dir());
  testing::run(db(), "BEGIN IMMEDIATE");
  std::optional<Result<WorkSessionRecord>> first_result, second_result;
  std::thread first_thread(
      [&] { first_result.emplace(work_session_apply_status(first, "ws-1", "Active")); });
  std::thread second_thread(
      [&] { second_result.emplace(work_session_apply_status(second, "ws-2", "Active")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  testing::run(db(), "ROLLBACK");
  first_thread.join();
  second_thread.join();

  // Unequal flags mean that exactly one resume succeeded; which one is left open.
  EXPECT_NE(first_result->ok(), second_result->ok())
      << outcome(*first_result) << " / " << outcome(*second_result);
  // Counted in the database too, since the two answers alone would not show a second Active row.
  EXPECT_EQ(testing::value(db(), "SELECT COUNT(*) FROM work_sessions WHERE status = 'Active'"),
            "1");
}

}  // namespace
}  // namespace halvion
