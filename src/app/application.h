// The running back end without its window: the runtime, the one AppState, the dispatcher over
// the command table, and the handle that commands receive. The window's shell and
// halvion-invoke each build one and feed it the page's (or standard input's) commands.
#pragma once

#include <memory>

#include "app/app_state.h"
#include "app/application_handle.h"
#include "app/command_dispatcher.h"
#include "app/command_row.h"
#include "base/async_runtime.h"
#include "base/event_sink.h"
#include "platform/app_paths.h"
#include "platform/credential_store.h"

namespace halvion {

class Application {
 public:
  // `opener` may be null (no desktop); it must outlive the application. Without
  // `credentials` the secrets live in the desktop's Secret Service.
  Application(CommandRows table, std::unique_ptr<AppPathResolver> paths, EventSink& events,
              UrlOpener* opener = nullptr, AsyncRuntime::Options runtime_options = {},
              std::unique_ptr<CredentialStore> credentials = nullptr);
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  // Stops the runtime first: no task runs while the rest is taken down.
  ~Application();

  CommandDispatcher& dispatcher() { return dispatcher_; }
  ApplicationHandle handle() const { return handle_; }
  AppState& state() { return state_; }
  AsyncRuntime& runtime() { return runtime_; }

 private:
  std::unique_ptr<AppPathResolver> paths_;
  std::unique_ptr<CredentialStore> credentials_;
  AsyncRuntime runtime_;
  AppState state_;
  ApplicationHandle handle_;
  CommandDispatcher dispatcher_;
};

}  // namespace halvion
