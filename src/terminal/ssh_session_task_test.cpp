// The session task's loop over a scripted channel: the cases no real server produces on
// demand (a failed write, failed end of data and close, the channel gone, a character split
// over two messages, a write the remote's window never takes).
#include "terminal/ssh_session_task.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#include "terminal/session_registry.h"
#include "terminal/testing/terminal_test_support.h"

namespace halvion {
namespace {

using namespace std::chrono_literals;
using Kind = SshChannelMessage::Kind;
using testing::eventually;
using testing::run_task;

// Messages the test hands in while the loop runs; every other operation answers from the
// script and is logged.
class ScriptedChannel final : public SshSessionChannel {
 public:
  void push(SshChannelMessage message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
    has_messages_.raise();
  }

  std::optional<SshChannelMessage> take_message() override {
    std::lock_guard lock(mutex_);
    if (messages_.empty()) return std::nullopt;
    SshChannelMessage message = std::move(messages_.front());
    messages_.pop_front();
    if (messages_.empty()) has_messages_.lower();
    return message;
  }
  Result<std::size_t> write_some(std::string_view bytes) override {
    log("write:" + std::string(bytes));
    if (write_error) return make_error(*write_error);
    if (window_full) return 0;
    std::lock_guard lock(mutex_);
    const std::size_t taken = std::min(bytes.size(), window_left);
    window_left -= taken;
    return taken;
  }
  Status change_size(std::uint32_t cols, std::uint32_t rows) override {
    log("resize:" + std::to_string(cols) + "x" + std::to_string(rows));
    return resize_error ? Status(make_error(*resize_error)) : Status();
  }
  Status send_eof() override {
    log("eof");
    return eof_error ? Status(make_error(*eof_error)) : Status();
  }
  Status close() override {
    log("close");
    return close_error ? Status(make_error(*close_error)) : Status();
  }
  Task<void> wait(bool remote, std::vector<int> others) override {
    DescriptorWaiter waiter(co_await asio::this_coro::executor);
    if (remote) waiter.watch(has_messages_.fd());
    for (int fd : others) waiter.watch(fd);
    set_lent(true);
    co_await waiter.wait();
    set_lent(false);
  }
  std::optional<std::size_t> write_during_wait(std::string_view bytes) override {
    std::lock_guard lock(mutex_);
    // A failure declines: the loop's own write meets it and reports it.
    if (!lent_ || write_error || window_full) return std::nullopt;
    const std::size_t sent = std::min(bytes.size(), caller_write_room);
    if (sent > 0) calls_.push_back("write from the caller:" + std::string(bytes));
    return sent;
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The loop waits in wait(): a write may go out from another thread now.
  bool lent() {
    std::lock_guard lock(mutex_);
    return lent_;
  }

  // Set before the loop starts.
  std::optional<std::string> write_error, resize_error, eof_error, close_error;
  bool window_full = false;
  // What the remote's window takes from now on, all writes together.
  std::size_t window_left = std::string::npos;
  // What a write during the wait sends; none unless a test asks, so that the other tests see
  // every write go through the loop whatever the timing.
  std::size_t caller_write_room = 0;

 private:
  void set_lent(bool lent) {
    std::lock_guard lock(mutex_);
    lent_ = lent;
  }
  void log(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }

  std::mutex mutex_;
  std::deque<SshChannelMessage> messages_;
  FdSignal has_messages_;
  std::vector<std::string> calls_;
  bool lent_ = false;
};

class SessionLoopTest : public ::testing::Test {
 protected:
  // Starts the loop on the worker of its id, as the connect does; `ended()` turns true when it
  // returns.
  void start() {
    auto loop = [](SessionLoopTest* test) -> Task<void> {
      co_await run_ssh_session_loop(test->app_.handle(), "session-7", test->session_,
                                    test->channel_);
      test->ended_.set_value();
    };
    app_.runtime().spawn(app_.runtime().executor_for("session-7"), loop(this));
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
  ScriptedChannel channel_;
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

TEST_F(SessionLoopTest, CharactersStayWholeAcrossMessagesAndTheEndsOfTheChannelEndTheLoop) {
  struct Case {
    std::vector<SshChannelMessage> messages;
    std::vector<std::string> events;
  } cases[] = {
      // A euro sign split over two messages comes out whole with the second.
      {{{Kind::data, "a\xE2\x82"}, {Kind::data, "\xAC" "b"}, {Kind::eof, ""},
        {Kind::data, "after the end"}},
       {output("a"), output("\xE2\x82\xAC" "b"), status("SSH EOF received")}},
      // A character the end cuts off shows as one replacement before the last event.
      {{{Kind::data, "a\xF0\x9F"}, {Kind::close, ""}},
       {output("a"), output("\xEF\xBF\xBD"), status("SSH disconnected")}},
      {{{Kind::data, "\xE2"}, {Kind::data, "\x82"}, {Kind::ended, ""}},
       {output("\xEF\xBF\xBD"), status("SSH channel ended")}},
      {{{Kind::data, "x"}, {Kind::close, ""}}, {output("x"), status("SSH disconnected")}},
      {{{Kind::ended, ""}, {Kind::close, ""}}, {status("SSH channel ended")}},
  };
  for (const Case& c : cases) {
    testing::RecordingEvents events;
    Application app{CommandRows{}, std::make_unique<testing::TempAppDir>(), events};
    ScriptedChannel channel;
    for (const SshChannelMessage& message : c.messages) channel.push(message);
    TerminalSession session;
    run_task(app.runtime(), run_ssh_session_loop(app.handle(), "session-7", session, channel));
    EXPECT_EQ(events.events(), c.events);
  }
}

TEST_F(SessionLoopTest, ACharacterCutAtAnyByteBetweenMessagesComesOutWhole) {
  start();
  std::string sent;
  for (const testing::Utf8Cut& cut : testing::utf8_cuts()) {
    channel_.push({Kind::data, "<" + cut.first});
    channel_.push({Kind::data, cut.rest + ">"});
    sent += "<" + cut.character + ">";
  }
  channel_.push({Kind::close, ""});
  ASSERT_TRUE(ended());
  std::string shown;
  const std::string prefix = R"(ssh-output {"sessionId":"session-7","data":")";
  for (const std::string& event : events_.events()) {
    if (event.rfind(prefix, 0) == 0) shown += event.substr(prefix.size(), event.size() - prefix.size() - 2);
  }
  EXPECT_EQ(shown, sent);
}

TEST_F(SessionLoopTest, WhileTheScreenIsBehindNothingMoreIsTakenButCommandsGoThrough) {
  const std::string part(kSessionOutputSizing.first / 2, 'x');
  events_.hold_output();
  for (int i = 0; i < 3; ++i) channel_.push({Kind::data, part});
  start();
  // Two parts fill the session's allowance; the third stays with the remote.
  ASSERT_TRUE(events_.wait_for_count(2));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(events_.count(), 2u);
  send(TerminalResize{90, 30});
  ASSERT_TRUE(eventually([&] { return channel_.calls().size() == 1; }));
  events_.release_output();
  ASSERT_TRUE(events_.wait_for_count(3));
  // And a disconnect ends a session whose output is held.
  events_.hold_output();
  channel_.push({Kind::data, part});
  channel_.push({Kind::data, part});
  ASSERT_TRUE(events_.wait_for_count(4));
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended());
  EXPECT_EQ(events_.events().back(), status("SSH disconnected"));
}

TEST_F(SessionLoopTest, AFailedResizeGoesOnAndAFailedWriteEndsTheSession) {
  channel_.resize_error = "no such size";
  channel_.write_error = "broken pipe";
  start();
  send(TerminalResize{0, 0});
  EXPECT_EQ(events_after(1), std::vector<std::string>{error("SSH PTY resize error: no such size")});
  channel_.push({Kind::data, "still here"});
  events_after(2);
  send(TerminalWrite{"ls\r"});
  ASSERT_TRUE(ended());
  EXPECT_EQ(events_.events(),
            (std::vector<std::string>{error("SSH PTY resize error: no such size"),
                                      output("still here"),
                                      error("SSH write error: broken pipe")}));
  EXPECT_EQ(channel_.calls(), (std::vector<std::string>{"resize:0x0", "write:ls\r"}));
}

TEST_F(SessionLoopTest, ADisconnectReportsEachFailureAndCompletes) {
  channel_.eof_error = "eof refused";
  channel_.close_error = "close refused";
  start();
  send(TerminalWrite{"exit"});
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended());
  EXPECT_EQ(events_.events(),
            (std::vector<std::string>{status("SSH disconnecting"), error("SSH EOF error: eof refused"),
                                      error("SSH channel close error: close refused"),
                                      status("SSH disconnected")}));
  EXPECT_EQ(channel_.calls(), (std::vector<std::string>{"write:exit", "eof", "close"}));
}

TEST_F(SessionLoopTest, AWriteTheRemoteNeverTakesGivesWayToADisconnect) {
  channel_.window_full = true;
  start();
  send(TerminalWrite{"stuck"});
  ASSERT_TRUE(eventually([&] { return !channel_.calls().empty(); }));
  // Output still comes through while the write waits.
  channel_.push({Kind::data, "echo"});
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
  channel_.window_left = 6;
  start();
  for (const char* data : {"AAAA", "BBBB", "CCCC"}) send(TerminalWrite{data});
  ASSERT_TRUE(eventually([&] { return channel_.calls().size() >= 2; }));
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended(10s));
  const std::vector<std::string> calls = channel_.calls();
  ASSERT_GE(calls.size(), 4u);
  EXPECT_EQ(calls[0], "write:AAAA");
  EXPECT_EQ(calls[1], "write:BBBB");
  for (std::size_t i = 2; i + 2 < calls.size(); ++i) EXPECT_EQ(calls[i], "write:BB");
  EXPECT_EQ(std::vector<std::string>(calls.end() - 2, calls.end()),
            (std::vector<std::string>{"eof", "close"}));
  EXPECT_EQ(events_.events(), (std::vector<std::string>{status("SSH disconnecting"),
                                                        status("SSH disconnected")}));
}

TEST_F(SessionLoopTest, AStreamOfOutputLetsTheOtherTasksOfItsWorkerRun) {
  constexpr std::size_t kMessages = 100000;
  for (std::size_t i = 0; i < kMessages; ++i) channel_.push({Kind::data, "x"});
  start();
  ASSERT_TRUE(events_.wait_for_count(1));
  // A task for the same worker (a command of this session, another session) comes in while
  // the output streams: it runs long before the stream is through.
  std::promise<std::size_t> seen;
  auto probe = [](testing::RecordingEvents& events, std::promise<std::size_t>& out) -> Task<void> {
    out.set_value(events.count());
    co_return;
  };
  app_.runtime().spawn(app_.runtime().executor_for("session-7"), probe(events_, seen));
  std::future<std::size_t> probed = seen.get_future();
  ASSERT_EQ(probed.wait_for(10s), std::future_status::ready);
  EXPECT_LT(probed.get(), kMessages / 2);
  ASSERT_TRUE(events_.wait_for_count(kMessages));
  channel_.push({Kind::close, ""});
  ASSERT_TRUE(ended());
}

TEST_F(SessionLoopTest, WritesFromTwoThreadsAllGoOutInEachSendersOrder) {
  // Submitted one after another while the loop keeps going to sleep, so that many land between
  // its last look and its wait, some written at once while it waits. A wake lost there leaves a
  // write behind.
  constexpr int kWrites = 2000;
  channel_.caller_write_room = std::string::npos;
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
  ASSERT_TRUE(eventually([&] { return channel_.calls().size() == 2 * kWrites; }))
      << channel_.calls().size();
  std::vector<std::string> from_first, from_second, first_sent, second_sent;
  for (std::string call : channel_.calls()) {
    if (call.rfind("write from the caller:", 0) == 0) call = "write:" + call.substr(22);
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

TEST_F(SessionLoopTest, AWriteSubmittedWhileTheLoopWaitsIdleGoesOutFromTheSubmittingThread) {
  channel_.caller_write_room = 2;
  start();
  // Whole, then in part: the loop sends the rest itself, in its place.
  ASSERT_TRUE(eventually([&] { return channel_.lent(); }));
  send(TerminalWrite{"a"});
  ASSERT_TRUE(eventually([&] { return channel_.lent(); }));
  send(TerminalWrite{"xyz"});
  ASSERT_TRUE(eventually([&] { return channel_.calls().size() == 3; }));
  send(TerminalResize{80, 24});
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended());
  EXPECT_EQ(channel_.calls(),
            (std::vector<std::string>{"write from the caller:a", "write from the caller:xyz",
                                      "write:z", "resize:80x24", "eof", "close"}));
}

TEST_F(SessionLoopTest, AWriteWaitingForTheWindowIsNeverOvertakenByOneSubmittedLater) {
  channel_.window_full = true;
  channel_.caller_write_room = std::string::npos;
  start();
  send(TerminalWrite{"held"});
  ASSERT_TRUE(eventually([&] { return !channel_.calls().empty(); }));
  // The loop waits for the remote inside the write: nothing goes out at once meanwhile.
  for (int i = 0; i < 20; ++i) {
    send(TerminalWrite{"next"});
    std::this_thread::sleep_for(1ms);
  }
  send(TerminalDisconnect{});
  ASSERT_TRUE(ended());
  std::vector<std::string> calls = channel_.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "write:held");
  for (const std::string& call : calls) EXPECT_NE(call, "write from the caller:next");
}

}  // namespace
}  // namespace halvion
