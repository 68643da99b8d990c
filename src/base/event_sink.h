// Events pushed from the back end to the page (`ssh-output`, `ssh-status`, `ssh-error`).
// The window's shell implements this; halvion-invoke writes events as lines; tests record them.
#pragma once

#include <string>
#include <string_view>

namespace halvion {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Safe to call from any thread. `payload_json` is the payload's compact JSON text.
  // Events emitted from one thread reach the page in the order they were emitted.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

}  // namespace halvion
