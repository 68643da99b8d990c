/*
 * Writes start-up stamps to standard error while tracing is on. The view has to be given to
 * startup_trace_watch before the first command arrives, or the page's timing is not asked for; the
 * reply comes later from the main loop, in on_timing.
 */
#include "platform/shell_startup_trace.h"

#include <cstdio>
#include <cstdlib>

#include "platform/glib_handles.h"

namespace halvion {
namespace {

bool tracing() {
  // Read once, at the first call, so a later change of the environment has no effect.
  static const bool on = std::getenv("HALVION_STARTUP_TRACE") != nullptr;
  return on;
}

WebKitWebView* watched_view = nullptr;
bool first_command_seen = false;

constexpr const char* kTimingScript =
    "JSON.stringify(performance.timing)";

void on_timing(GObject* view, GAsyncResult* result, gpointer) {
  UniqueGObject<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
  if (!value) return;
  UniqueGChars text(jsc_value_to_string(value.get()));
  std::fprintf(stderr, "startup page %s\n", text.get());
}

}  // namespace

void startup_trace_mark(const char* phase) {
  if (!tracing()) return;
  // g_get_real_time counts microseconds; dividing by 1000.0 gives milliseconds and keeps the
  // fraction.
  std::fprintf(stderr, "startup %s %.3f\n", phase, g_get_real_time() / 1000.0);
}

void startup_trace_watch(WebKitWebView* view) {
  if (tracing()) watched_view = view;
}

void startup_trace_command_arrived() {
  if (!tracing() || first_command_seen) return;
  first_command_seen = true;
  startup_trace_mark("first_command");
  if (!watched_view) return;
  webkit_web_view_evaluate_javascript(watched_view, kTimingScript, -1, nullptr, nullptr, nullptr,
                                      on_timing, nullptr);
}

}  // namespace halvion
