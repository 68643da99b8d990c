/*
 * Hands an address to the desktop's default handler after checking its scheme, with the launch
 * environment stripped of the variables set for the web processes. Both ways of opening share the
 * check and the stripped context. They differ in where a failure goes: open() leaves it to the
 * on_launched callback, while open_and_wait() returns it to the caller.
 */
#include "platform/url_opener.h"

#include <gio/gio.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <string>

#include "platform/glib_handles.h"
#include "platform/web_process_environment.h"

namespace halvion {
namespace {

void on_launched(GObject*, GAsyncResult* result, gpointer) {
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &raw)) {
    UniqueGError error(raw);
    std::fprintf(stderr, "halvion: could not open the address: %s\n",
                 error ? error->message : "unknown error");
  }
}

// Only `text` is lowered, so `prefix` must be lower case already: "HTTP:" matches "http:", but a
// prefix written "Http:" would match nothing.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The environment the program was started with: without what it set for its web processes.
GAppLaunchContext* new_user_launch_context() {
  // Unsetting changes the environment held by this context only; the program's own keeps the
  // variables, so web processes started later still inherit them.
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const std::string& name : variables_set_for_web_processes()) {
    g_app_launch_context_unsetenv(context, name.c_str());
  }
  return context;
}

}  // namespace

// The colon is part of each scheme, so "httpx:1" is refused; "tel:" fails on its length and
// "tel:1" passes.
bool is_openable_in_browser(std::string_view uri) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http:", "https:", "mailto:", "tel:"};
  for (std::string_view scheme : kSchemes) {
    // A bare scheme with nothing after it opens nothing useful.
    if (starts_with_ignoring_case(uri, scheme) && uri.size() > scheme.size()) return true;
  }
  return false;
}

Status GioUrlOpener::open(std::string_view uri) {
  if (!is_openable_in_browser(uri)) {
    return make_error("Only http, https, mailto and tel addresses can be opened.");
  }
  // GIO takes a null-terminated string, which a string_view does not promise, hence the copy.
  const std::string text(uri);
  UniqueGObject<GAppLaunchContext> context(new_user_launch_context());
  g_app_info_launch_default_for_uri_async(text.c_str(), context.get(), nullptr, on_launched, nullptr);
  return ok_status();
}

Status GioUrlOpener::open_and_wait(std::string_view uri) {
  if (!is_openable_in_browser(uri)) {
    return make_error("Only http, https, mailto and tel addresses can be opened.");
  }
  const std::string text(uri);
  GError* raw = nullptr;
  UniqueGObject<GAppLaunchContext> context(new_user_launch_context());
  if (!g_app_info_launch_default_for_uri(text.c_str(), context.get(), &raw)) {
    UniqueGError error(raw);
    return make_error(std::string("Could not open the address: ") +
                      (error ? error->message : "unknown error"));
  }
  return ok_status();
}

}  // namespace halvion
