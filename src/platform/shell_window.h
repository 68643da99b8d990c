// The program's one window: a GTK window filled by a web view that shows the embedded page,
// answers the page's commands through a CommandHandler and delivers the back end's events.
// Another platform's shell would offer the same three things: events(), run() and the opener.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "base/event_sink.h"
#include "base/result.h"
#include "platform/shell_app_context.h"
#include "platform/shell_commands.h"
#include "platform/url_opener.h"

namespace halvion {

struct ShellOptions {
  // Lets WebKitWebDriver drive the window; only the end-to-end tests ask for it.
  bool allow_automation = false;
  // Where the web view keeps local storage and its cache; none keeps nothing on disk.
  std::optional<std::filesystem::path> web_data_dir;
  std::optional<std::filesystem::path> web_cache_dir;
};

class Shell {
 public:
  // `opener` must outlive the shell.
  Shell(ShellOptions options, UrlOpener& opener);
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Where the back end emits events to the page, from any thread, for the shell's whole life
  // (events emitted before the window opens wait for it).
  EventSink& events();

  // Opens the context's window on its page and runs the event loop until the window is
  // closed. `handler` must outlive the call. Fails when there is no display or no window.
  Status run(const ApplicationContext& context, CommandHandler& handler);

 private:
  ShellOptions options_;
  UrlOpener& opener_;
  std::shared_ptr<class EventPump> events_;
};

}  // namespace halvion
