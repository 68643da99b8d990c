#include "platform/shell_event_queue.h"

#include "platform/ascii_json.h"
#include "records/json/json_writer.h"

namespace halvion {

void EventQueue::emit(std::string_view event, std::string payload_json) {
  push(event, std::move(payload_json), OutputCharge());
}

void EventQueue::emit_output(std::string_view event, std::string payload_json,
                             OutputCharge charge) {
  push(event, std::move(payload_json), std::move(charge));
}

void EventQueue::push(std::string_view event, std::string payload_json, OutputCharge charge) {
  // Event names are the back end's own constants; quoting them properly costs little and
  // keeps a stray quote from breaking a whole batch.
  std::string name;
  append_json_string(name, event);
  // Escaped here, on the emitting thread, so the window's thread only joins batches.
  std::string payload;
  append_ascii_json(payload, payload_json);
  bool was_empty;
  {
    std::lock_guard lock(mutex_);
    was_empty = pending_.empty();
    pending_.push_back(Pending{std::move(name), std::move(payload), std::move(charge)});
  }
  if (was_empty && wake_) wake_();
}

std::optional<EventBatch> EventQueue::take_batch(std::size_t max_bytes) {
  std::lock_guard lock(mutex_);
  if (pending_.empty()) return std::nullopt;
  EventBatch taken;
  std::string& batch = taken.text;
  batch.push_back('[');
  bool first = true;
  while (!pending_.empty()) {
    Pending& next = pending_.front();
    const std::size_t size = next.name_json.size() + next.payload_json.size() + 4;
    if (!first && batch.size() + size + 1 > max_bytes) break;
    if (!first) batch += ',';
    batch += '[';
    batch += next.name_json;
    batch += ',';
    batch += next.payload_json;
    batch += ']';
    taken.charges.push_back(std::move(next.charge));
    pending_.pop_front();
    first = false;
  }
  batch += ']';
  return taken;
}

bool EventQueue::empty() const {
  std::lock_guard lock(mutex_);
  return pending_.empty();
}

}  // namespace halvion
