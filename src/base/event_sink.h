// Events pushed from the back end to the page (`ssh-output`, `ssh-status`, `ssh-error`).
// The window's shell implements this; halvion-invoke writes events as lines; tests record them.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "base/output_allowance.h"

namespace halvion {

class EventSink {
 public:
  virtual ~EventSink() = default;
  // Safe to call from any thread. `payload_json` is the payload's compact JSON text.
  // Events emitted from one thread reach the page in the order they were emitted.
  virtual void emit(std::string_view event, std::string payload_json) = 0;

  // A session's output: `charge` is held until the output has been shown. A sink that shows
  // an event before emit returns (a line writer that blocks while its reader is slow) lets it
  // go at once, which is what this does; the window's sink holds it until the page has drawn
  // the event.
  virtual void emit_output(std::string_view event, std::string payload_json,
                           OutputCharge charge) {
    emit(event, std::move(payload_json));
    charge.release();
  }
};

}  // namespace halvion
