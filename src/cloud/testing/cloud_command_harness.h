// Test support: the cloud link's asynchronous commands run in the test's own process, as the
// program runs them (a runtime, the application state, the keyring of the test session, a
// data folder of the test's own), with an opener that records what it was given.
#pragma once

#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/application_handle.h"
#include "base/async_runtime.h"
#include "base/event_sink.h"
#include "platform/secret_service_credential_store.h"
#include "platform/url_opener.h"
#include "records/engine/record.h"
#include "store/testing/temp_app_dir.h"

namespace halvion::testing {

class IgnoredEvents final : public EventSink {
 public:
  void emit(std::string_view, std::string) override {}
};

class RecordingOpener final : public UrlOpener {
 public:
  Status open(std::string_view uri) override {
    std::lock_guard<std::mutex> lock(mutex_);
    opened_.emplace_back(uri);
    if (!accept_) return make_error("no browser");
    return ok_status();
  }
  void refuse() { accept_ = false; }
  std::vector<std::string> opened() {
    std::lock_guard<std::mutex> lock(mutex_);
    return opened_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> opened_;
  bool accept_ = true;
};

class CloudCommandHarness {
 public:
  CloudCommandHarness() = default;
  ~CloudCommandHarness() { runtime_.shutdown(); }

  const ApplicationHandle& app() const { return app_; }
  RecordingOpener& opener() { return opener_; }
  const TempAppDir& dir() const { return dir_; }

  // Starts the command's task now; get() waits for its answer.
  template <typename T>
  std::future<T> start(Task<T> task) {
    auto answer = std::make_shared<std::promise<T>>();
    std::future<T> future = answer->get_future();
    runtime_.spawn(deliver(std::move(task), answer));
    return future;
  }
  template <typename T>
  T run(Task<T> task) {
    return start(std::move(task)).get();
  }

 private:
  template <typename T>
  static Task<void> deliver(Task<T> task, std::shared_ptr<std::promise<T>> answer) {
    try {
      answer->set_value(co_await std::move(task));
    } catch (...) {
      answer->set_exception(std::current_exception());
    }
  }

  TempAppDir dir_;
  IgnoredEvents events_;
  AsyncRuntime runtime_;
  AppState state_{runtime_.executor()};
  SecretServiceCredentialStore store_;
  RecordingOpener opener_;
  ApplicationHandle app_{dir_, events_, state_, runtime_, store_, &opener_};
};

// A command's answer as its compact JSON, or "error: " and the failure text.
template <typename Record>
std::string answer_text(const Result<Record>& result) {
  if (!result.ok()) return "error: " + result.error();
  return record_to_compact_json(*result);
}

}  // namespace halvion::testing
