#include "platform/shell_event_queue.h"

#include "records/json/json_writer.h"

namespace halvion {

void EventQueue::emit(std::string_view event, std::string payload_json) {
  // Event names are the back end's own constants; quoting them properly costs little and
  // keeps a stray quote from breaking a whole batch.
  std::string name;
  append_json_string(name, event);
  bool was_empty;
  {
    std::lock_guard lock(mutex_);
    was_empty = pending_.empty();
    pending_.push_back(Pending{std::move(name), std::move(payload_json)});
  }
  if (was_empty && wake_) wake_();
}

std::optional<std::string> EventQueue::take_batch(std::size_t max_bytes) {
  std::lock_guard lock(mutex_);
  if (pending_.empty()) return std::nullopt;
  std::string batch = "[";
  bool first = true;
  while (!pending_.empty()) {
    const Pending& next = pending_.front();
    const std::size_t size = next.name_json.size() + next.payload_json.size() + 4;
    if (!first && batch.size() + size + 1 > max_bytes) break;
    if (!first) batch += ',';
    batch += '[';
    batch += next.name_json;
    batch += ',';
    batch += next.payload_json;
    batch += ']';
    pending_.pop_front();
    first = false;
  }
  batch += ']';
  return batch;
}

bool EventQueue::empty() const {
  std::lock_guard lock(mutex_);
  return pending_.empty();
}

}  // namespace halvion
