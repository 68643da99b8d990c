#include "platform/shell_event_queue.h"

#include <cstdio>

namespace halvion {
namespace {

// Event names are the back end's own constants; quoting them properly costs nothing and keeps
// a stray quote from breaking a whole batch.
std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escape[7];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      out += escape;
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

void EventQueue::emit(std::string_view event, std::string payload_json) {
  bool was_empty;
  {
    std::lock_guard lock(mutex_);
    was_empty = pending_.empty();
    pending_.push_back(Pending{quoted(event), std::move(payload_json)});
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
