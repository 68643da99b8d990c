/*
 * Bytes pass through the UTF-8 joiner into one string, which leaves as a single event once it is
 * long enough or the caller flushes; each event carries its own charge against the allowance.
 */
#include "terminal/session_output.h"

#include <utility>

#include "records/terminal_records.h"

namespace halvion {

SessionOutput::SessionOutput(const ApplicationHandle& app, std::string session_id,
                             const OutputAllowanceSizing& sizing)
    : app_(app), session_id_(std::move(session_id)),
      allowance_(std::make_shared<OutputAllowance>(sizing)) {}

void SessionOutput::forward(std::string_view bytes) {
  gathered_ += text_.take(bytes);
  if (gathered_.size() >= kGatherBytes) flush();
}

// The buffer is emptied before the emit, so text whose emit throws is dropped, not sent again by
// the next flush.
void SessionOutput::flush() { emit(std::exchange(gathered_, {})); }

void SessionOutput::finish() {
  gathered_ += text_.finish();
  flush();
}

void SessionOutput::emit(std::string text) {
  if (text.empty()) return;
  // Read before the text is moved into the event below.
  const std::size_t size = text.size();
  // A failure to emit is ignored: a session never ends because the page could not be told.
  try {
    app_.events().emit_output(
        "ssh-output", record_to_compact_json(TerminalOutputEvent{session_id_, std::move(text)}),
        OutputCharge(allowance_, size));
  } catch (...) {
  }
}

}  // namespace halvion
