// Carries queued events into the page on the window's thread, in batches. A few batches are
// under way at once, so that the window's thread prepares the next while the page takes the
// previous one; the web view runs them in the order they were sent. A batch counts as under
// way until the page has drawn its output (the emulators' write callbacks): only then do the
// sessions get its bytes back into their output allowances, which is what keeps a device that
// sends without pause from filling memory here or in the page.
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
  static constexpr std::size_t kBatchBytes = 512 << 10;
  // Batches sent and not yet drawn by the page; also bounds what waits in the web view (three
  // megabytes of text). The next batch leaves when the oldest is drawn and the answer takes a
  // while to come back, so the bound is cut in several batches: while one answer is on its way
  // the page still holds most of the bound to draw, not two thirds of it.
  static constexpr int kMaxBatchesInFlight = 6;

 private:
  EventPump();
  void schedule();
  void flush();
  static gboolean on_idle(gpointer data);
  static void on_delivered(GObject* view, GAsyncResult* result, gpointer data);

  EventQueue queue_;
  std::atomic<bool> scheduled_{false};
  int in_flight_ = 0;
  WebKitWebView* view_ = nullptr;
};

}  // namespace halvion
