/*
 * Hands an address to the desktop's default application through GIO without waiting for the
 * launch: open reports ok once the request is made, and a later failure reaches only standard
 * error, through on_launched.
 */
#include "platform/shell_opener.h"

#include <gio/gio.h>

#include <cstdio>
#include <string>

#include "platform/shell_navigation.h"

namespace halvion {
namespace {

void on_launched(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri_finish(result, &error)) {
    std::fprintf(stderr, "halvion: could not open the address: %s\n",
                 error ? error->message : "unknown error");
    if (error) g_error_free(error);
  }
}

}  // namespace

Status GioUrlOpener::open(std::string_view uri) {
  if (!is_openable_in_browser(uri)) {
    return make_error("Only http, https, mailto and tel addresses can be opened.");
  }
  // The C call needs a terminating null, which a string_view does not promise.
  const std::string text(uri);
  g_app_info_launch_default_for_uri_async(text.c_str(), nullptr, nullptr, on_launched, nullptr);
  return ok_status();
}

}  // namespace halvion
