/*
 * Sends the commands through a dispatcher by name and JSON, then checks the answer, what reached
 * the session's queue and the state of the slot. A parameterized table runs one command from each
 * starting state; the later tests cover id handling, the bound of 100 queued commands and the
 * order of writes against a disconnect. No session loop runs here, so a command leaves a queue
 * only when a test takes it.
 */
#include "terminal/session_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "store/testing/temp_app_dir.h"
#include "terminal/testing/terminal_test_support.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;
using testing::AnswerLog;
using testing::describe;
using testing::drain_commands;
using testing::eventually;

// The program's session commands over a real dispatcher and AppState. The session task is a
// stand-in: the test holds the receiving end and looks at what arrived.
class SessionCommandsTest : public ::testing::Test {
 protected:
  AppState& state() { return app_.state(); }

  TerminalSessionRegistry& registry() { return state().terminal_sessions; }
  void register_slot(const std::string& id) { ASSERT_TRUE(registry().add(id).ok()); }
  // A connected session whose stand-in task is the test.
  std::shared_ptr<TerminalSession> connect_slot(const std::string& id) {
    // mark_connected refuses an id that has no slot, so the slot has to come first.
    register_slot(id);
    auto session = std::make_shared<TerminalSession>();
    EXPECT_TRUE(registry().mark_connected(id, session).ok());
    return session;
  }
  // "absent", "connecting", "connected" or "disconnecting".
  std::string slot_state(const std::string& id) {
    auto found = registry().find(id);
    if (!found) return "absent";
    if (!*found) return "connecting";
    // The stop request decides here, not the end of the task: a session that was closed but never
    // stopped still reads as "connected".
    return (*found)->stop_requested() ? "disconnecting" : "connected";
  }
  std::string call(const std::string& name, const std::string& args_json) {
    // The counter keeps the labels apart when one test calls the same command twice, so each wait
    // finds its own answer.
    const std::string label = name + std::to_string(++calls_);
    answers_.submit(app_.dispatcher(), label, name, args_json);
    return answers_.answer(label);
  }

  // Declared before app_, which is given it at construction and is therefore destroyed first.
  testing::RecordingEvents events_;
  Application app_{terminal_session_command_rows(), std::make_unique<testing::TempAppDir>(),
                   events_};
  AnswerLog answers_;
  int calls_ = 0;
};

// Where the registry stands before the command runs. other_session leaves session-1 absent while
// the registry is not empty, which changes the error text from that of none.
enum class Setup { none, other_session, connecting, connected, disconnecting, task_ended };

struct CommandCase {
  const char* name;
  Setup setup;
  const char* command;
  const char* args;  // for session-1 unless the case says otherwise
  const char* answer;
  // What the command left in the queue, in order and as describe() writes it, such as
  // "resize:0x0"; empty when nothing may be sent.
  std::vector<std::string> delivered;
  const char* slot_after;
};

class SessionCommandTable : public SessionCommandsTest,
                            public ::testing::WithParamInterface<CommandCase> {};

TEST_P(SessionCommandTable, AnswersAndDelivers) {
  const CommandCase& c = GetParam();
  // Stays null where there is no queue to look at: without a session, while connecting, and after
  // the task ended.
  std::shared_ptr<TerminalSession> task;
  switch (c.setup) {
    case Setup::none: break;
    case Setup::other_session: task = connect_slot("session-9"); break;
    case Setup::connecting: register_slot("session-1"); break;
    case Setup::connected: task = connect_slot("session-1"); break;
    case Setup::disconnecting:
      task = connect_slot("session-1");
      ASSERT_TRUE(task->submit_disconnect().ok());
      // Takes the setup's own disconnect off the queue, so that anything drained later was sent by
      // the command under test.
      ASSERT_EQ(testing::describe(*task->take()), "disconnect");
      break;
    case Setup::task_ended:
      // The task has closed its session but not yet removed its slot.
      connect_slot("session-1")->close();
      break;
  }
  EXPECT_EQ(call(c.command, c.args), c.answer);
  // Drained after the answer, because a "null" answer means the command has its place in the queue
  // by then.
  EXPECT_EQ(task ? drain_commands(*task) : std::vector<std::string>{}, c.delivered);
  EXPECT_EQ(slot_state("session-1"), c.slot_after);
  // A command for an unknown id must not stop the one session that does exist.
  if (c.setup == Setup::other_session) {
    EXPECT_EQ(slot_state("session-9"), "connected");
  }
}

const char kS1[] = R"({"sessionId":"session-1"})";
// In a raw string \r stays two characters, the JSON escape; once parsed, it is queued as a single
// carriage return.
const char kWriteLs[] = R"({"sessionId":"session-1","data":"show version\r"})";
const char kWriteEmpty[] = R"({"sessionId":"session-1","data":""})";
const char kResize0[] = R"({"sessionId":"session-1","cols":0,"rows":0})";
// 4294967295 is the largest std::uint32_t, so a signed or narrower type anywhere on the way to the
// queue would change it.
const char kResizeBig[] = R"({"sessionId":"session-1","cols":4294967295,"rows":40})";

// The same write gets four different errors depending on the state it meets. Once the task has
// ended, a write or a resize leaves the slot as it was, "connected", and only the disconnect makes
// it "absent".
INSTANTIATE_TEST_SUITE_P(
    Registry, SessionCommandTable,
    ::testing::Values(
        CommandCase{"WriteWithoutSessions", Setup::none, "ssh_write", kWriteLs,
                    "err: No SSH session is open.", {}, "absent"},
        CommandCase{"ResizeWithoutSessions", Setup::none, "ssh_resize", kResize0,
                    "err: No SSH session is open.", {}, "absent"},
        CommandCase{"DisconnectWithoutSessions", Setup::none, "ssh_disconnect", kS1,
                    "err: No SSH session is open.", {}, "absent"},
        CommandCase{"WriteUnknownId", Setup::other_session, "ssh_write", kWriteLs,
                    "err: SSH session id does not match an active session.", {}, "absent"},
        CommandCase{"DisconnectUnknownId", Setup::other_session, "ssh_disconnect", kS1,
                    "err: SSH session id does not match an active session.", {}, "absent"},
        CommandCase{"WriteWhileConnecting", Setup::connecting, "ssh_write", kWriteLs,
                    "err: SSH session is not connected.", {}, "connecting"},
        CommandCase{"ResizeWhileConnecting", Setup::connecting, "ssh_resize", kResize0,
                    "err: SSH session is not connected.", {}, "connecting"},
        CommandCase{"DisconnectWhileConnecting", Setup::connecting, "ssh_disconnect", kS1,
                    "err: SSH connection is still in progress.", {}, "connecting"},
        CommandCase{"WriteQueuedUnchanged", Setup::connected, "ssh_write", kWriteLs, "null",
                    {"write:show version\r"}, "connected"},
        CommandCase{"EmptyWriteQueued", Setup::connected, "ssh_write", kWriteEmpty, "null",
                    {"write:"}, "connected"},
        CommandCase{"ZeroResizeQueued", Setup::connected, "ssh_resize", kResize0, "null",
                    {"resize:0x0"}, "connected"},
        CommandCase{"LargestResizeQueued", Setup::connected, "ssh_resize", kResizeBig, "null",
                    {"resize:4294967295x40"}, "connected"},
        CommandCase{"DisconnectQueued", Setup::connected, "ssh_disconnect", kS1, "null",
                    {"disconnect"}, "disconnecting"},
        CommandCase{"WriteWhileDisconnecting", Setup::disconnecting, "ssh_write", kWriteLs,
                    "err: SSH session is not connected.", {}, "disconnecting"},
        CommandCase{"SecondDisconnectSendsNothing", Setup::disconnecting, "ssh_disconnect", kS1,
                    "null", {}, "disconnecting"},
        CommandCase{"WriteAfterTaskEnded", Setup::task_ended, "ssh_write", kWriteLs,
                    "err: SSH channel ended.", {}, "connected"},
        CommandCase{"ResizeAfterTaskEnded", Setup::task_ended, "ssh_resize", kResize0,
                    "err: SSH channel ended.", {}, "connected"},
        CommandCase{"DisconnectAfterTaskEndedRemovesSlot", Setup::task_ended, "ssh_disconnect",
                    kS1, "err: SSH disconnect channel error: channel closed", {}, "absent"}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// allocate_id only hands out a name and reserves nothing: session-2 can still be added after it
// was allocated, and is refused only the second time.
TEST_F(SessionCommandsTest, IdsCountUpAndRegistryRefusesTakenOrLostSlots) {
  EXPECT_EQ(registry().allocate_id(), "session-1");
  EXPECT_EQ(registry().allocate_id(), "session-2");
  register_slot("session-2");
  EXPECT_EQ(registry().add("session-2").error(), "SSH session id is already active.");

  // The slot vanished while connecting.
  auto session = std::make_shared<TerminalSession>();
  // Marking must not create the slot, or a session removed while it was connecting would come
  // back.
  EXPECT_EQ(registry().mark_connected("session-3", session).error(),
            "SSH connection state was lost.");
  EXPECT_EQ(slot_state("session-3"), "absent");
  // A removal of what is not there is no error; the counter never goes back.
  registry().remove("session-2");
  registry().remove("session-2");
  // Still session-3: the failed mark_connected under that name did not use it up.
  EXPECT_EQ(registry().allocate_id(), "session-3");
}

// Each write carries its own number as data, so the order can be read off the queue: 0 to 99 fill
// it and 100 is held.
TEST_F(SessionCommandsTest, HundredWritesQueueAndTheNextWaitsForRoom) {
  std::shared_ptr<TerminalSession> task = connect_slot("session-1");
  for (int i = 0; i < 100; ++i) {
    answers_.submit(app_.dispatcher(), "w" + std::to_string(i), "ssh_write",
                    R"({"sessionId":"session-1","data":")" + std::to_string(i) + R"("})");
  }
  // Nothing has been taken yet, so this answer shows that the hundredth write still fits.
  EXPECT_EQ(answers_.answer("w99"), "null");
  answers_.submit(app_.dispatcher(), "w100", "ssh_write",
                  R"({"sessionId":"session-1","data":"100"})");
  // A missing answer can only be observed by giving it time to come.
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(answers_.answered("w100")) << "the 101st write must wait for room";

  // Taking write 0 leaves 99 commands and frees one place; the held write moves into it and only
  // then answers.
  EXPECT_EQ(describe(*task->take()), "write:0");
  EXPECT_EQ(answers_.answer("w100"), "null");
  std::vector<std::string> rest = drain_commands(*task);
  // The 99 left and the held one make 100, with write 100 behind those queued before it.
  ASSERT_EQ(rest.size(), 100u);
  EXPECT_EQ(rest.front(), "write:1");
  EXPECT_EQ(rest.back(), "write:100");
}

// Writes 0 to 99 fill the queue, 100 and 101 are held. Nothing is taken until every answer is in,
// so neither the disconnect nor the held writes can owe their answers to freed room.
TEST_F(SessionCommandsTest, DisconnectOvertakesWritesWaitingOnAFullQueue) {
  std::shared_ptr<TerminalSession> task = connect_slot("session-1");
  for (int i = 0; i < 102; ++i) {
    answers_.submit(app_.dispatcher(), "w" + std::to_string(i), "ssh_write",
                    R"({"sessionId":"session-1","data":"x"})");
  }
  EXPECT_EQ(answers_.answer("w99"), "null");
  answers_.submit(app_.dispatcher(), "bye", "ssh_disconnect", kS1);
  // Submitted after the disconnect, so it meets a stopped session and gets another error than the
  // writes that were already held.
  answers_.submit(app_.dispatcher(), "late", "ssh_write",
                  R"({"sessionId":"session-1","data":"late"})");

  EXPECT_EQ(answers_.answer("bye", 5s), "null");
  EXPECT_TRUE(task->stop_requested());
  EXPECT_EQ(answers_.answer("w100"), "err: SSH channel ended.");
  EXPECT_EQ(answers_.answer("w101"), "err: SSH channel ended.");
  EXPECT_EQ(answers_.answer("late"), "err: SSH session is not connected.");
  // 102 writes, the disconnect and the late write make 104: no caller is left waiting.
  EXPECT_EQ(answers_.answered_count(), 104u);
  EXPECT_EQ(slot_state("session-1"), "disconnecting");

  std::vector<std::string> queued = drain_commands(*task);
  // The 100 writes that had a place plus the disconnect; the two held writes and the late one
  // never got in.
  ASSERT_EQ(queued.size(), 101u) << "the disconnect goes past the bound";
  EXPECT_EQ(queued.back(), "disconnect");
}

// Twenty writes stay below the bound of 100, so none is held and the disconnect can make none give
// up; all of them must come out before it.
TEST_F(SessionCommandsTest, WritesSentBeforeADisconnectStillComeFirstWhileTheQueueMoves) {
  std::shared_ptr<TerminalSession> task = connect_slot("session-1");
  std::atomic<bool> stop{false};
  // Filled by the reader alone and compared only after join(), so it needs no lock.
  std::vector<std::string> taken;
  // A stand-in task that keeps taking commands until the disconnect.
  std::thread reader([&] {
    // The flag lets join() return even if the disconnect never arrives.
    while (!stop) {
      if (auto command = task->take()) {
        taken.push_back(describe(*command));
        if (taken.back() == "disconnect") return;
      } else {
        // take() comes back empty instead of waiting, so the pause keeps this loop from spinning.
        std::this_thread::sleep_for(1ms);
      }
    }
  });
  for (int round = 0; round < 20; ++round) {
    answers_.submit(app_.dispatcher(), "a" + std::to_string(round), "ssh_write",
                    R"({"sessionId":"session-1","data":"a"})");
  }
  answers_.submit(app_.dispatcher(), "bye", "ssh_disconnect", kS1);
  EXPECT_EQ(answers_.answer("bye"), "null");
  // 20 writes and one disconnect make 21 answers.
  eventually([&] { return answers_.answered_count() == 21; }, 2s);
  // An answer means queued, not taken: the pause gives the reader time to reach the disconnect
  // before the flag ends it.
  std::this_thread::sleep_for(50ms);
  stop = true;
  reader.join();
  std::vector<std::string> expected(20, "write:a");
  expected.push_back("disconnect");
  EXPECT_EQ(taken, expected);
  for (int round = 0; round < 20; ++round) EXPECT_EQ(answers_.answer("a" + std::to_string(round)), "null");
}

}  // namespace
}  // namespace halvion
