// The handle of the running application that command handlers declare as `app`: where the
// data folder is, where events towards the page go, the managed state, the runtime on which
// background work (a terminal session's task) is started, the credential store the secrets
// live in (its calls block: make them off the UI thread), and the opener of the default
// browser (absent where there is none). It is a small value: copy it
// into a task that outlives its command. The application it points to outlives every task.
#pragma once

#include <string_view>

#include "app/app_state.h"
#include "base/async_runtime.h"
#include "base/event_sink.h"
#include "platform/app_paths.h"
#include "platform/credential_store.h"
#include "platform/url_opener.h"
#include "records/engine/record.h"

namespace halvion {

class ApplicationHandle {
 public:
  ApplicationHandle(const AppPathResolver& paths, EventSink& events, AppState& state,
                    AsyncRuntime& runtime, CredentialStore& credentials,
                    UrlOpener* opener = nullptr)
      : paths_(&paths), events_(&events), state_(&state), runtime_(&runtime),
        credentials_(&credentials), opener_(opener) {}

  const AppPathResolver& paths() const { return *paths_; }
  EventSink& events() const { return *events_; }
  AppState& state() const { return *state_; }
  AsyncRuntime& runtime() const { return *runtime_; }
  CredentialStore& credentials() const { return *credentials_; }
  // Null when the program runs without a desktop to open pages on.
  UrlOpener* opener() const { return opener_; }

 private:
  const AppPathResolver* paths_;
  EventSink* events_;
  AppState* state_;
  AsyncRuntime* runtime_;
  CredentialStore* credentials_;
  UrlOpener* opener_;
};

// Sends the event `name` with `payload` (a described record, such as a terminal output or
// message event) as its compact JSON to the page.
template <typename Payload>
void emit_terminal_event(const ApplicationHandle& app, std::string_view name,
                         const Payload& payload) {
  app.events().emit(name, record_to_compact_json(payload));
}

}  // namespace halvion
