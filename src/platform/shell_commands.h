// The shell's side of the command bridge, free of any web-view type: the interface the
// program's command handler implements, the one-shot reply it answers through, and the worker
// thread on which commands are handed to it.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace halvion {

// The answer to one command: exactly once, from any thread. `ok` with the compact JSON text of
// the answer ("null" for none), or not ok with the error text the page's promise rejects with.
// A reply dropped without an answer still answers, with an error, so no page promise waits
// forever.
class CommandReply {
 public:
  using Sink = std::function<void(bool ok, std::string text)>;

  CommandReply() = default;
  explicit CommandReply(Sink sink) : sink_(std::move(sink)) {}
  CommandReply(CommandReply&&) noexcept = default;
  CommandReply& operator=(CommandReply&& other) noexcept;
  CommandReply(const CommandReply&) = delete;
  CommandReply& operator=(const CommandReply&) = delete;
  ~CommandReply();

  void answer(bool ok, std::string text);
  void succeed(std::string json) { answer(true, std::move(json)); }
  void fail(std::string error_text) { answer(false, std::move(error_text)); }

  // True until the reply has been answered (or moved from).
  bool pending() const { return static_cast<bool>(sink_); }

 private:
  Sink sink_;
};

// The text a reply answers with when it is dropped unanswered.
inline constexpr std::string_view kUnansweredCommandText = "The command ended without an answer.";

class CommandHandler {
 public:
  virtual ~CommandHandler() = default;
  // Called on the shell's command thread, one command at a time, in the order the page sent
  // them; never on the window's thread. `args_json` is the page's argument record as JSON text.
  // The handler may keep the reply and answer later from any thread. Must not throw.
  virtual void handle_command(std::string_view command, std::string args_json,
                              CommandReply reply) = 0;
};

// One thread that runs posted jobs in order. Jobs still queued when it stops are dropped
// (their replies answer as unanswered).
class CommandWorker {
 public:
  CommandWorker();
  ~CommandWorker();
  CommandWorker(const CommandWorker&) = delete;
  CommandWorker& operator=(const CommandWorker&) = delete;

  void post(std::function<void()> job);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace halvion
