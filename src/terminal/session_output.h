// The output side of a session's task, SSH and Telnet alike: what the remote side sends
// becomes ssh-output events, with a character that a read cut in two joined again, and every
// event takes from the session's output allowance until the screen has drawn it. The task
// reads from its connection only while has_room(); otherwise it waits for room_fd() (beside
// its commands), so the network holds a device back that sends faster than the screen draws.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "app/application_handle.h"
#include "base/output_allowance.h"
#include "base/utf8_stream.h"

namespace halvion {

// Output bytes of one session that may be on their way to the screen at once: enough for the
// page to draw without pause while the next arrives, little next to the program's memory.
inline constexpr std::size_t kSessionOutputInFlight = 4u << 20;

class SessionOutput {
 public:
  SessionOutput(const ApplicationHandle& app, std::string session_id,
                std::size_t in_flight = kSessionOutputInFlight);

  // Emits `bytes` as text; bytes of a character that is not complete yet wait for the next
  // call. Nothing is emitted when nothing whole is left.
  void forward(std::string_view bytes);
  // At the session's end, before its last event: a character the end cut off shows as U+FFFD.
  void finish();

  bool has_room() const { return allowance_->has_room(); }
  // Reads as ready while there is room.
  int room_fd() const { return allowance_->room_fd(); }

 private:
  void emit(std::string text);

  ApplicationHandle app_;
  std::string session_id_;
  std::shared_ptr<OutputAllowance> allowance_;
  Utf8StreamText text_;
};

}  // namespace halvion
