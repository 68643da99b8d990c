// Closing the window: the page first ends what it records of the tabs still connected, as a
// disconnect would (the page's `halvionWindowClosing`), and the window closes once the page
// says it is done, or after a limit (kPageClosingLimitSeconds) whatever the page does. The window is
// hidden at once, so the user sees it close when asked.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace halvion {

inline constexpr unsigned kPageClosingLimitSeconds = 15;

class WindowClosing {
 public:
  // Takes over the window's delete-event; both must outlive this object's use by GTK, which
  // ends when the window is destroyed.
  WindowClosing(GtkWidget* window, WebKitWebView* view,
                unsigned limit_seconds = kPageClosingLimitSeconds);
  ~WindowClosing();
  WindowClosing(const WindowClosing&) = delete;
  WindowClosing& operator=(const WindowClosing&) = delete;

 private:
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self);
  static void on_page_done(GObject* view, GAsyncResult* result, gpointer self);
  static gboolean on_limit(gpointer self);
  void close();

  GtkWidget* window_;
  WebKitWebView* view_;
  unsigned limit_seconds_;
  GCancellable* cancellable_;
  guint limit_ = 0;
  bool under_way_ = false;
  bool closed_ = false;
};

}  // namespace halvion
