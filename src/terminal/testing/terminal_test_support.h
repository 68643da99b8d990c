// Test support for the terminal sessions: an event sink that records what the sessions emit,
// answers of dispatched commands collected in arrival order, running a task from the test's
// thread, and a short text for each terminal command.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/command_dispatcher.h"
#include "base/async_runtime.h"
#include "base/event_sink.h"
#include "terminal/terminal_session.h"

namespace halvion::testing {

using namespace std::chrono_literals;

// Waits up to `limit` for `done` to hold, checking every few milliseconds.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = 10s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// Every event as "name payload", in emission order. Output is drawn at once, unless the test
// holds it: then its charges stay until release_output(), as a screen that is behind keeps them.
class RecordingEvents final : public EventSink {
 public:
  void emit(std::string_view event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string(event) + " " + payload_json);
  }
  void emit_output(std::string_view event, std::string payload_json,
                   OutputCharge charge) override {
    std::lock_guard lock(mutex_);
    events_.push_back(std::string(event) + " " + payload_json);
    output_bytes_ += events_.back().size();
    if (holding_) held_.push_back(std::move(charge));
  }
  void hold_output() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release_output() {
    std::vector<OutputCharge> drawn;
    std::lock_guard lock(mutex_);
    holding_ = false;
    drawn.swap(held_);
  }
  // The size of the output events' texts so far.
  std::size_t output_bytes() const {
    std::lock_guard lock(mutex_);
    return output_bytes_;
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return events_.size();
  }
  // The latest event, "" before the first: cheap to ask often during a long stream.
  std::string last() const {
    std::lock_guard lock(mutex_);
    return events_.empty() ? "" : events_.back();
  }
  bool wait_for_count(std::size_t n, std::chrono::milliseconds limit = 10s) const {
    return eventually([&] { return count() >= n; }, limit);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
  std::size_t output_bytes_ = 0;
  bool holding_ = false;
  std::vector<OutputCharge> held_;
};

// Answers of commands submitted to a dispatcher, each under the label the test gave it:
// "null" or another JSON text for an answer, "err: {text}" for a failure.
class AnswerLog {
 public:
  void submit(CommandDispatcher& dispatcher, const std::string& label, std::string name,
              std::string_view args_json) {
    dispatcher.submit(std::move(name), args_json, Responder([this, label](CommandAnswer a) {
      std::lock_guard lock(mutex_);
      answers_[label].push_back(a.ok() ? *a : "err: " + a.error());
    }));
  }
  // The one answer under `label`, waited for; "<none>" when none came, "<twice>" when more.
  std::string answer(const std::string& label, std::chrono::milliseconds limit = 10s) {
    eventually([&] { return answered(label); }, limit);
    std::lock_guard lock(mutex_);
    auto it = answers_.find(label);
    if (it == answers_.end()) return "<none>";
    return it->second.size() == 1 ? it->second.front() : "<twice>";
  }
  bool answered(const std::string& label) {
    std::lock_guard lock(mutex_);
    return answers_.contains(label);
  }
  std::size_t answered_count() {
    std::lock_guard lock(mutex_);
    return answers_.size();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<std::string>> answers_;
};

// Runs `task` on the runtime and hands back its value on the test's thread.
template <typename T>
T run_task(AsyncRuntime& runtime, Task<T> task) {
  std::promise<T> done;
  auto future = done.get_future();
  auto wrapper = [](Task<T> inner, std::promise<T>& out) -> Task<void> {
    out.set_value(co_await std::move(inner));
  };
  runtime.spawn(wrapper(std::move(task), done));
  EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
  return future.get();
}

inline void run_task(AsyncRuntime& runtime, Task<void> task) {
  std::promise<void> done;
  auto future = done.get_future();
  auto wrapper = [](Task<void> inner, std::promise<void>& out) -> Task<void> {
    co_await std::move(inner);
    out.set_value();
  };
  runtime.spawn(wrapper(std::move(task), done));
  EXPECT_EQ(future.wait_for(10s), std::future_status::ready);
  future.get();
}

// "write:{data}", "resize:{cols}x{rows}" or "disconnect".
inline std::string describe(const TerminalCommand& command) {
  if (auto* write = std::get_if<TerminalWrite>(&command)) return "write:" + write->data;
  if (auto* resize = std::get_if<TerminalResize>(&command)) {
    return "resize:" + std::to_string(resize->cols) + "x" + std::to_string(resize->rows);
  }
  return "disconnect";
}

inline std::vector<std::string> drain_commands(TerminalSession& session) {
  std::vector<std::string> taken;
  while (auto command = session.take()) taken.push_back(describe(*command));
  return taken;
}

}  // namespace halvion::testing
