// Test support: runs the default main loop of GTK/GLib until a condition holds, for tests of
// a real window or web view whose outcome arrives through the loop.
#pragma once

#include <glib.h>

#include <functional>

namespace halvion::testing {

// Runs the loop until `done` holds or `seconds` pass; whether it held.
inline bool spin_until(const std::function<bool()>& done, int seconds = 20) {
  const gint64 deadline = g_get_monotonic_time() + seconds * G_USEC_PER_SEC;
  while (!done()) {
    if (g_get_monotonic_time() > deadline) return false;
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
  }
  return true;
}

}  // namespace halvion::testing
