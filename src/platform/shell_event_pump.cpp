#include "platform/shell_event_pump.h"

#include "platform/glib_handles.h"

namespace halvion {
namespace {

// The page's bridge defines this function; it parses the batch and calls the listeners. Its
// answer, a promise while the emulators draw, is what the delivery waits for.
constexpr const char* kDeliverScript = "return __halvionDeliverEvents(batch);";

using WeakPump = std::weak_ptr<EventPump>;

void free_weak_pump(gpointer data) { delete static_cast<WeakPump*>(data); }

// A batch on its way into the page. Its output charges go back when the page has drawn it.
struct Delivery {
  WeakPump pump;
  std::vector<OutputCharge> charges;
};

}  // namespace

std::shared_ptr<EventPump> EventPump::create() {
  return std::shared_ptr<EventPump>(new EventPump());
}

// The queue wakes the pump from the emitting thread; the pump hops to the window's thread.
EventPump::EventPump() : queue_([this] { schedule(); }) {}

void EventPump::attach(WebKitWebView* view) {
  view_ = view;
  flush();
}

void EventPump::detach() { view_ = nullptr; }

void EventPump::schedule() {
  if (scheduled_.exchange(true)) return;
  g_idle_add_full(G_PRIORITY_DEFAULT, &EventPump::on_idle, new WeakPump(weak_from_this()),
                  free_weak_pump);
}

gboolean EventPump::on_idle(gpointer data) {
  if (auto pump = static_cast<WeakPump*>(data)->lock()) {
    pump->scheduled_ = false;
    pump->flush();
  }
  return G_SOURCE_REMOVE;
}

void EventPump::flush() {
  while (view_ && in_flight_ < kMaxBatchesInFlight) {
    auto batch = queue_.take_batch(kBatchBytes);
    if (!batch) return;
    GVariantDict arguments;
    g_variant_dict_init(&arguments, nullptr);
    g_variant_dict_insert_value(&arguments, "batch", g_variant_new_string(batch->text.c_str()));
    // The web view only borrows the arguments: a floating one would never be freed, a
    // megabyte of batch text lost on every call under a flood.
    UniqueGVariant owned_arguments(g_variant_ref_sink(g_variant_dict_end(&arguments)));
    ++in_flight_;
    webkit_web_view_call_async_javascript_function(
        view_, kDeliverScript, -1, owned_arguments.get(), nullptr, nullptr, nullptr,
        &EventPump::on_delivered, new Delivery{weak_from_this(), std::move(batch->charges)});
  }
}

void EventPump::on_delivered(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Delivery> delivery(static_cast<Delivery*>(data));
  GError* error = nullptr;
  UniqueGObject<JSCValue> value(webkit_web_view_call_async_javascript_function_finish(
      WEBKIT_WEB_VIEW(view), result, &error));
  // The page's delivery settles once the emulators have drawn the batch's output. A page
  // without the bridge loaded (still starting, or reloading) has no listener either: its
  // events are dropped, as events with no listener are. Either way the charges go back now.
  UniqueGError owned(error);
  delivery->charges.clear();
  auto pump = delivery->pump.lock();
  if (!pump) return;
  --pump->in_flight_;
  pump->flush();
}

}  // namespace halvion
