// Start-up stamps for measuring how long the window takes to reach the page's first command.
// With HALVION_STARTUP_TRACE set in the environment, each phase is written to standard error as
// "startup <phase> <milliseconds since 1970>", and once the first command has arrived, the
// page's own timing (performance.timing) as "startup page <JSON>". Without the variable nothing
// is written and each call costs one branch. Used on the window's thread only.
#pragma once

#include <webkit2/webkit2.h>

namespace halvion {

// Writes the stamp of `phase` ("gtk_init", "load_uri").
void startup_trace_mark(const char* phase);

// The view whose page the first command comes from.
void startup_trace_watch(WebKitWebView* view);

// The first call writes "first_command" and asks the watched page for its timing.
void startup_trace_command_arrived();

}  // namespace halvion
