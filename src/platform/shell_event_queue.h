// Events on their way from the back end to the page. Any thread may emit; the window's thread
// takes them out in batches, each batch one JSON text `[[name, payload], ...]`, all ASCII
// (platform/ascii_json.h), that the page splits up again. One call into the page per batch, not per event, is what lets terminal
// output reach the page at tens of megabytes a second.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/event_sink.h"

namespace halvion {

// A batch's text and the output charges of its events, which go back to the sessions' output
// allowances when the batch goes: once the page has drawn it, or when it cannot be delivered.
struct EventBatch {
  std::string text;
  std::vector<OutputCharge> charges;
};

class EventQueue final : public EventSink {
 public:
  // `wake` is called (on the emitting thread) when an event arrives in an empty queue; the
  // window's thread should then take batches until the queue is empty.
  explicit EventQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

  // `payload_json` must be JSON text (the back end's writers make it).
  void emit(std::string_view event, std::string payload_json) override;
  void emit_output(std::string_view event, std::string payload_json,
                   OutputCharge charge) override;

  // Takes events from the front in emission order, whole events only, until the batch text
  // would grow past `max_bytes` (a single larger event is taken alone). None when empty.
  std::optional<EventBatch> take_batch(std::size_t max_bytes);

  bool empty() const;

 private:
  struct Pending {
    std::string name_json;  // the event name as a JSON string
    std::string payload_json;  // all ASCII
    OutputCharge charge;
  };

  void push(std::string_view event, std::string payload_json, OutputCharge charge);

  mutable std::mutex mutex_;
  std::deque<Pending> pending_;
  std::function<void()> wake_;
};

}  // namespace halvion
