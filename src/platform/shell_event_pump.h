// Carries queued events into the page: on the window's thread, one batch at a time, the next
// batch only after the page has taken the previous one.
#pragma once

#include <webkit2/webkit2.h>

#include <atomic>
#include <cstddef>
#include <memory>

#include "platform/shell_event_queue.h"

namespace halvion {

class EventPump : public std::enable_shared_from_this<EventPump> {
 public:
  static std::shared_ptr<EventPump> create();

  // The sink the back end emits into, from any thread.
  EventSink& sink() { return queue_; }

  // Window's thread only. Events emitted before a view is attached wait for it.
  void attach(WebKitWebView* view);
  void detach();

  // About this much batch text per call into the page.
  static constexpr std::size_t kBatchBytes = 1 << 20;

 private:
  EventPump();
  void schedule();
  void flush();
  static gboolean on_idle(gpointer data);
  static void on_delivered(GObject* view, GAsyncResult* result, gpointer data);

  EventQueue queue_;
  std::atomic<bool> scheduled_{false};
  bool in_flight_ = false;
  WebKitWebView* view_ = nullptr;
};

}  // namespace halvion
