// The session loop over a scripted connection: the cases no real device produces on demand (a
// failed write, failed hang-up steps, a character split over two reads, a write the device
// never takes, a device that stops taking after a disconnect).
#include "terminal/session_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/application.h"
#include "base/fd_signal.h"
#include "base/testing/utf8_cuts.h"
#include "store/testing/temp_app_dir.h"
#include "terminal/descriptor_waiter.h"
#include "terminal/session_output.h"
#include "terminal/testing/terminal_test_support.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;
using Kind = TransportInput::Kind;
using testing::eventually;
using testing::run_task;

TransportInput data(std::string bytes) { return {Kind::data, std::move(bytes), "", "", false}; }
TransportInput end_with(std::string message) { return {Kind::end, "", "", std::move(message), false}; }

// Input the test hands in while the loop runs; every other operation answers from the script
// and is logged.
class ScriptedTransport final : public SessionTransport {
 public:
  void push(TransportInput input) {
    std::lock_guard lock(mutex_);
    inputs_.push_back(std::move(input));
    has_input_.raise();
  }

  const char* name() const override { return "SSH"; }
  std::optional<TransportInput> read() override {
    std::lock_guard lock(mutex_);
    if (inputs_.empty()) return std::nullopt;
    TransportInput input = std::move(inputs_.front());
    inputs_.pop_front();
    if (inputs_.empty()) has_input_.lower();
    return input;
  }
  Result<std::size_t> write_some(std::string_view bytes) override {
    log("write:" + std::string(bytes));
    if (write_error) return make_error(*write_error);
    if (window_full) return 0;
    std::lock_guard lock(mutex_);
    const std::size_t taken = std::min(bytes.size(), window_left_);
    window_left_ -= taken;
    delivered_ += taken;
    return taken;
  }
  std::uint64_t delivered() override {
    std::lock_guard lock(mutex_);
    return delivered_;
  }
  bool flushed() override { return true; }
  void abandon() override { log("abandon"); }
  // What the device takes from now on, all writes together.
  void set_window(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    window_left_ = bytes;
  }
  Status resize(std::uint32_t cols, std::uint32_t rows) override {
    log("resize:" + std::to_string(cols) + "x" + std::to_string(rows));
    return resize_error ? Status(make_error(*resize_error)) : Status();
  }
  std::vector<std::string> hang_up() override {
    log("hang up");
    return hang_up_errors;
  }
  Task<void> wait(bool input, bool, std::vector<int> others) override {
    DescriptorWaiter waiter(co_await asio::this_coro::executor);
    if (input) waiter.watch(has_input_.fd());
    for (int fd : others) waiter.watch(fd);
    co_await waiter.wait();
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }

  // Set before the loop starts.
  std::optional<std::string> write_error, resize_error;
  std::vector<std::string> hang_up_errors;
  bool window_full = false;

 private:
  void log(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  std::mutex mutex_;
  std::deque<TransportInput> inputs_;
  FdSignal has_input_;
  std::vector<std::string> calls_;
  std::size_t window_left_ = std::string::npos;
  std::uint64_t delivered_ = 0;
};

class SessionLoopTest : public ::testing::Test {
 protected:
  // Starts the loop on the worker of its id, as the connect does; `ended()` turns true when it
  // returns.
  void start(std::chrono::milliseconds stall = kStoppedWriteStall,
             std::chrono::milliseconds disconnect_limit = kDisconnectLimit) {
    auto loop = [](SessionLoopTest* test, std::chrono::milliseconds stall,
                   std::chrono::milliseconds disconnect_limit) -> Task<void> {
      co_await run_session_loop(test->app_.handle(), "session-7", test->session_,
                                test->transport_, stall, disconnect_limit);
      test->ended_.set_value();
    };
    app_.runtime().spawn(app_.runtime().executor_for("session-7"),
                         loop(this, stall, disconnect_limit));
  }
  bool ended(std::chrono::milliseconds limit = 5s) {
    return done_.wait_for(limit) == std::future_status::ready;
  }
  // As the session commands submit: a disconnect goes past the queue and stops the session.
  void send(TerminalCommand command) {
    if (std::holds_alternative<TerminalDisconnect>(command)) {
      ASSERT_TRUE(session_.submit_disconnect().ok());
      return;
    }
    std::promise<Status> answered;
    session_.submit(std::move(command), [&answered](Status status) { answered.set_value(status); });
    ASSERT_TRUE(answered.get_future().get().ok());
  }
  std::vector<std::string> events_after(std::size_t count) {
    EXPECT_TRUE(events_.wait_for_count(count)) << events_.count();
    return events_.events();
  }

  testing::RecordingEvents events_;
  Application app_{CommandRows{}, std::make_unique<testing::TempAppDir>(), events_};
  ScriptedTransport transport_;
  TerminalSession session_;
  std::promise<void> ended_;
  std::future<void> done_ = ended_.get_future();
};

std::string output(const std::string& data) {
  return R"(ssh-output {"sessionId":"session-7","data":")" + data + R"("})";
}
std::string status(const std::string& message) {
  return R"(ssh-status {"sessionId":"session-7","message":")" + message + R"("})";
}
std::string error(const std::string& message) {
  return R"(ssh-error {"sessionId":"session-7","message":")" + message + R"("})";
}
// The text the output events showed, in order.
std::string shown(const testing::RecordingEvents& events) {
  std::string text;
  const std::string prefix = R"(ssh-output {"sessionId":"session-7","data":")";
  for (const std::string& event : events.events()) {
    if (event.rfind(prefix, 0) == 0) text += event.substr(prefix.size(), event.size() - prefix.size() - 2);
  }
  return text;
}

TEST_F(SessionLoopTest, CharactersStayWholeAcrossMessagesAndTheEndsOfTheChannelEndTheLoop) {
  struct Case {
    std::vector<TransportInput> inputs;
    std::vector<std::string> events;
  } cases[] = {
      // A euro sign split over two messages comes out whole; the messages read in one turn
      // go as one event.
      {{data("a\xE2\x82"), data("\xAC" "b"), end_with("SSH EOF received"),
        data("after the end")},
       {output("a\xE2\x82\xAC" "b"), status("SSH EOF received")}},
      // A character the end cuts off shows as one replacement before the last event.
      {{data("a\xF0\x9F"), end_with("SSH disconnected")},
       {output("a\xEF\xBF\xBD"), status("SSH disconnected")}},
      {{data("\xE2"), data("\x82"), end_with("SSH channel ended")},
       {output("\xEF\xBF\xBD"), status("SSH channel ended")}},
      {{data("x"), end_with("SSH disconnected")}, {output("x"), status("SSH disconnected")}},
      {{end_with("SSH channel ended"), end_with("SSH disconnected")}, {status("SSH channel ended")}},
  };
  for (const Case& c : cases) {
    testing::RecordingEvents events;
    Application app{CommandRows{}, std::make_unique<testing::TempAppDir>(), events};
    ScriptedTransport transport;
    for (const TransportInput& input : c.inputs) transport.push(input);
    TerminalSession session;
    run_task(app.runtime(), run_session_loop(app.handle(), "session-7", session, transport));
    EXPECT_EQ(events.events(), c.events);
  }
}

TEST_F(SessionLoopTest, ACharacterCutAtAnyByteBetweenMessagesComesOutWhole) {
  start();
  std::string sent;
  for (const testing::Utf8Cut& cut : testing::utf8_cuts()) {
    transport_.push(data("<" + cut.first));
    transport_.push(data(cut.rest + ">"));
    sent += "<" + cut.character + ">";
  }
  transport_.push(end_with("SSH disconnected"));
  ASSERT_TRUE(ended());
  EXPECT_EQ(shown(events_), sent);
}

TEST_F(SessionLoopTest, WhileTheScreenIsBehindNothingMoreIsTakenButCommandsGoThrough) {
  const std::string part(kSessionOutputSizing.first / 2, 'x');
  events_.hold_output();
  for (int i = 0; i < 3; ++i) transport_.push(data(part));
  start();
  // Two parts fill the session's allowance; the third stays with the remote.
  ASSERT_TRUE(events_.wait_for_count(2));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(events_.count(), 2u);
  send(TerminalResize{90, 30});
  ASSERT_TRUE(eventually([&] { return transport_.calls().size() == 1; }));
  events_.release_output();
  ASSERT_TRUE(events_.wait_for_count(3));
  // And a disconnect ends a session whose output is held.
  events_.hold_output();
  transport_.push(data(part));
  transport_.push(data(part));
  ASSERT_TRUE(events_.wait_for_count(4));
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended());
  EXPECT_EQ(events_.events().back(), status("SSH disconnected"));
}

TEST_F(SessionLoopTest, AFailedResizeGoesOnAndAFailedWriteEndsTheSession) {
  transport_.resize_error = "SSH PTY resize error: no such size";
  transport_.write_error = "SSH write error: broken pipe";
  start();
  send(TerminalResize{0, 0});
  EXPECT_EQ(events_after(1), std::vector<std::string>{error("SSH PTY resize error: no such size")});
  transport_.push(data("still here"));
  events_after(2);
  send(TerminalWrite{"ls\r"});
  ASSERT_TRUE(ended());
  EXPECT_EQ(events_.events(),
            (std::vector<std::string>{error("SSH PTY resize error: no such size"),
                                      output("still here"),
                                      error("SSH write error: broken pipe")}));
  EXPECT_EQ(transport_.calls(), (std::vector<std::string>{"resize:0x0", "write:ls\r"}));
}

TEST_F(SessionLoopTest, ADisconnectReportsEachFailureAndCompletes) {
  transport_.hang_up_errors = {"SSH EOF error: eof refused", "SSH channel close error: close refused"};
  start();
  send(TerminalWrite{"exit"});
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended());
  EXPECT_EQ(events_.events(),
            (std::vector<std::string>{status("SSH disconnecting"), error("SSH EOF error: eof refused"),
                                      error("SSH channel close error: close refused"),
                                      status("SSH disconnected")}));
  EXPECT_EQ(transport_.calls(), (std::vector<std::string>{"write:exit", "hang up"}));
}

TEST_F(SessionLoopTest, AWriteTheRemoteNeverTakesGivesWayToADisconnect) {
  transport_.window_full = true;
  start();
  send(TerminalWrite{"stuck"});
  ASSERT_TRUE(eventually([&] { return !transport_.calls().empty(); }));
  // Output still comes through while the write waits.
  transport_.push(data("echo"));
  events_after(1);
  EXPECT_FALSE(ended(50ms));
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended());
  EXPECT_EQ(events_.events(), (std::vector<std::string>{output("echo"), status("SSH disconnecting"),
                                                        status("SSH disconnected")}));
}

// After a disconnect, a write the remote stops taking is the last one anything of goes out:
// the remote never gets a later write glued to a cut one.
TEST_F(SessionLoopTest, AfterADisconnectNoWriteFollowsOneTheRemoteStoppedTaking) {
  transport_.set_window(6);
  start();
  for (const char* data : {"AAAA", "BBBB", "CCCC"}) send(TerminalWrite{data});
  ASSERT_TRUE(eventually([&] { return transport_.calls().size() >= 2; }));
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended(10s));
  const std::vector<std::string> calls = transport_.calls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[0], "write:AAAA");
  EXPECT_EQ(calls[1], "write:BBBB");
  for (std::size_t i = 2; i + 2 < calls.size(); ++i) EXPECT_EQ(calls[i], "write:BB");
  // The connection is reset, not left to deliver the cut write's rest.
  EXPECT_EQ(calls[calls.size() - 2], "hang up");
  EXPECT_EQ(calls.back(), "abandon");
  EXPECT_EQ(events_.events(), (std::vector<std::string>{status("SSH disconnecting"),
                                                        status("SSH disconnected")}));
}

// A device that takes a byte more well within every stall period never stalls: the
// disconnect's own time ends it, at the write under way, and the connection is reset.
TEST_F(SessionLoopTest, ADisconnectEndsInItsTimeWhileTheDeviceTakesALittleAtATime) {
  transport_.set_window(0);
  start(300ms, 1000ms);
  send(TerminalWrite{std::string(1000, 'x')});
  send(TerminalWrite{"after"});
  ASSERT_TRUE(eventually([&] { return !transport_.calls().empty(); }));
  const auto asked = std::chrono::steady_clock::now();
  send(TerminalDisconnect{});
  std::atomic<bool> trickling{true};
  std::thread device([&] {
    while (trickling) {
      std::this_thread::sleep_for(100ms);
      transport_.set_window(1);
    }
  });
  const bool in_time = ended(5s);
  const auto took = std::chrono::steady_clock::now() - asked;
  trickling = false;
  device.join();
  ASSERT_TRUE(in_time);
  EXPECT_GE(took, 950ms);
  EXPECT_LT(took, 2500ms);
  const std::vector<std::string> calls = transport_.calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "hang up");
  EXPECT_EQ(calls.back(), "abandon");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "write:after"), 0) << "nothing after the cut";
  EXPECT_EQ(events_.events(), (std::vector<std::string>{status("SSH disconnecting"),
                                                        status("SSH disconnected")}));
}

TEST_F(SessionLoopTest, AStreamOfOutputLetsTheOtherTasksOfItsWorkerRun) {
  constexpr std::size_t kMessages = 100000;
  for (std::size_t i = 0; i < kMessages; ++i) transport_.push(data("x"));
  start();
  ASSERT_TRUE(events_.wait_for_count(1));
  // A task for the same worker (a command of this session, another session) comes in while
  // the output streams: it runs long before the stream is through.
  std::promise<std::size_t> seen;
  auto probe = [](testing::RecordingEvents& events, std::promise<std::size_t>& out) -> Task<void> {
    out.set_value(shown(events).size());
    co_return;
  };
  app_.runtime().spawn(app_.runtime().executor_for("session-7"), probe(events_, seen));
  std::future<std::size_t> probed = seen.get_future();
  ASSERT_EQ(probed.wait_for(10s), std::future_status::ready);
  EXPECT_LT(probed.get(), kMessages / 2);
  ASSERT_TRUE(eventually([&] { return shown(events_).size() == kMessages; }, 20s));
  transport_.push(end_with("SSH disconnected"));
  ASSERT_TRUE(ended());
}

TEST_F(SessionLoopTest, WritesFromTwoThreadsAllGoOutInEachSendersOrder) {
  // Submitted one after another while the loop keeps going to sleep, so that many land between
  // its last look and its wait. A wake lost there leaves a write behind.
  constexpr int kWrites = 2000;
  start();
  auto writes = [this](std::string prefix) {
    for (int i = 0; i < kWrites; ++i) {
      session_.submit(TerminalWrite{prefix + std::to_string(i)}, [](Status) {});
    }
  };
  std::thread first(writes, "h");
  std::thread second(writes, "e");
  first.join();
  second.join();
  ASSERT_TRUE(eventually([&] { return transport_.calls().size() == 2 * kWrites; }))
      << transport_.calls().size();
  std::vector<std::string> from_first, from_second, first_sent, second_sent;
  for (const std::string& call : transport_.calls()) {
    (call.rfind("write:h", 0) == 0 ? from_first : from_second).push_back(call);
  }
  for (int i = 0; i < kWrites; ++i) {
    first_sent.push_back("write:h" + std::to_string(i));
    second_sent.push_back("write:e" + std::to_string(i));
  }
  EXPECT_EQ(from_first, first_sent);
  EXPECT_EQ(from_second, second_sent);
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended());
}

// The answers the protocol asks for go out before the input's output is shown and between
// writes, never inside one: a write the device takes slowly is followed by them.
TEST_F(SessionLoopTest, AnswersTheDeviceAskedForGoOutBetweenWritesNeverInside) {
  transport_.set_window(2);
  start();
  send(TerminalWrite{"abcd"});
  ASSERT_TRUE(eventually([&] { return !transport_.calls().empty(); }));
  // While the write waits, the device asks twice; the loop reads on, the answers wait.
  transport_.push({Kind::data, "one", "R1", "", false});
  transport_.push({Kind::data, "two", "R2", "", false});
  ASSERT_TRUE(eventually([&] { return shown(events_) == "onetwo"; }));
  transport_.set_window(std::string::npos);
  transport_.push(data("wake"));
  ASSERT_TRUE(eventually([&] { return shown(events_) == "onetwowake"; }));
  ASSERT_TRUE(eventually([&] { return transport_.calls().back() == "write:R1R2"; }));
  // Idle, an answer goes out at once.
  transport_.push({Kind::data, "", "R3", "", false});
  ASSERT_TRUE(eventually([&] { return transport_.calls().back() == "write:R3"; }));
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended());
  std::vector<std::string> writes;
  for (const std::string& call : transport_.calls()) {
    if (call.rfind("write:", 0) == 0 && (writes.empty() || writes.back() != call)) {
      writes.push_back(call);
    }
  }
  EXPECT_EQ(writes, (std::vector<std::string>{"write:abcd", "write:cd", "write:R1R2", "write:R3"}));
  const std::vector<std::string> events = events_.events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
            (std::vector<std::string>{status("SSH disconnecting"), status("SSH disconnected")}));
}

}  // namespace
}  // namespace halvion
