/*
 * Turns a request to close the window into a hidden wait that ends in its destruction. The
 * delete-event handler starts the page's closing script and then a timer, and whichever finishes
 * first calls close(), which stops the other. Two flags keep repeated requests and late callbacks
 * from doing the work twice.
 */
#include "platform/shell_window_closing.h"

#include "platform/glib_handles.h"

namespace halvion {
namespace {

// Runs as the body of an async function, so it may await the page's promise; a page without the
// function returns null and the window closes without waiting for the limit.
constexpr char kPageClosingScript[] =
    "return typeof window.halvionWindowClosing === 'function' ? "
    "await window.halvionWindowClosing() : null;";

}  // namespace

WindowClosing::WindowClosing(GtkWidget* window, WebKitWebView* view, unsigned limit_seconds)
    : window_(window), view_(view), limit_seconds_(limit_seconds), cancellable_(g_cancellable_new()) {
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
}

WindowClosing::~WindowClosing() {
  if (limit_ != 0) g_source_remove(limit_);
  g_cancellable_cancel(cancellable_);
  g_object_unref(cancellable_);
}

gboolean WindowClosing::on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
  auto* closing = static_cast<WindowClosing*>(self);
  if (closing->under_way_) return TRUE;
  closing->under_way_ = true;
  gtk_widget_hide(closing->window_);
  webkit_web_view_call_async_javascript_function(closing->view_, kPageClosingScript, -1, nullptr,
                                                 nullptr, nullptr, closing->cancellable_,
                                                 on_page_done, closing);
  closing->limit_ = g_timeout_add_seconds(closing->limit_seconds_, on_limit, closing);
  return TRUE;  // the window stays until the page is done
}

void WindowClosing::on_page_done(GObject* view, GAsyncResult* result, gpointer self) {
  GError* raw = nullptr;
  UniqueGObject<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(view), result, &raw));
  UniqueGError error(raw);
  // Cancelled: the window went already, and so did `self`.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  // A page that failed closes all the same: it can do no more.
  static_cast<WindowClosing*>(self)->close();
}

// limit_ is zeroed before close(), which would otherwise remove the very source that is running
// and that the return value ends.
gboolean WindowClosing::on_limit(gpointer self) {
  auto* closing = static_cast<WindowClosing*>(self);
  closing->limit_ = 0;
  closing->close();
  return G_SOURCE_REMOVE;
}

void WindowClosing::close() {
  if (closed_) return;
  closed_ = true;
  if (limit_ != 0) {
    g_source_remove(limit_);
    limit_ = 0;
  }
  // When the limit came first, this makes the pending script call end as cancelled, so
  // on_page_done leaves without touching this object.
  g_cancellable_cancel(cancellable_);
  gtk_widget_destroy(window_);
}

}  // namespace halvion
