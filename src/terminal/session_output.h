// The output side of a session's task, SSH and Telnet alike: what the remote side sends
// becomes ssh-output events, with a character that a read cut in two joined again, and every
// event takes from the session's output allowance until the screen has drawn it. The task
// reads from its connection only while has_room(); otherwise it waits for room_fd() (beside
// its commands), so the network holds a device back that sends faster than the screen draws.
//
// The reads of one turn of the task go as one event: a device that floods arrives in reads of a
// few kilobytes, and the page pays for each event it is handed (its routing, the recording's
// stream line, the emulator's write) as much as for many kilobytes of text. The task flushes
// before it waits, so a keystroke's echo goes out as soon as it was read.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "app/application_handle.h"
#include "base/output_allowance.h"
#include "base/utf8_stream.h"

namespace halvion {

// Output of one session on its way to the screen at once: what the screen draws in a fifth of
// a second, so that a Ctrl-C's prompt or a disconnect waits for little. At least enough for
// the page to draw without pause while the next arrives; at most the four megabytes that the
// page's memory was sized for. The first guess is what the window drew of a flood in that time
// on a busy machine.
inline constexpr OutputAllowanceSizing kSessionOutputSizing{
    .least = 64u << 10, .most = 4u << 20, .first = 256u << 10,
    .ahead = std::chrono::milliseconds(200)};

class SessionOutput {
 public:
  SessionOutput(const ApplicationHandle& app, std::string session_id,
                const OutputAllowanceSizing& sizing = kSessionOutputSizing);

  // Takes `bytes` as text; bytes of a character that is not complete yet wait for the next
  // call. The text is emitted by flush(), or at once when kGatherBytes have gathered.
  void forward(std::string_view bytes);
  // Emits what forward() gathered, if anything: before the task waits, and before any other
  // event of the session, which must come after the output read before it.
  void flush();
  // At the session's end, before its last event: what was gathered, and a character the end
  // cut off as U+FFFD.
  void finish();

  // Text gathered past this goes out without waiting for the turn's end; also the most the
  // session holds beyond its allowance.
  static constexpr std::size_t kGatherBytes = 32u << 10;

  bool has_room() const { return allowance_->has_room(); }
  // Reads as ready while there is room.
  int room_fd() const { return allowance_->room_fd(); }

 private:
  void emit(std::string text);

  ApplicationHandle app_;
  std::string session_id_;
  std::shared_ptr<OutputAllowance> allowance_;
  Utf8StreamText text_;
  std::string gathered_;
};

}  // namespace halvion
