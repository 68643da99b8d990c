// A recording's raw terminal stream as the trace publishes it. The page writes one stream line
// per keystroke chunk and per output chunk (compact JSON of timestamp, direction and data), so
// a line typed at the shell arrives one character at a time, and so does its echo: no single
// chunk holds a marker word or a typed secret. The stream is therefore judged twice, as its
// own text like every text of the trace, and by the lines its chunks make when put together,
// each direction on its own; a sensitive stream is replaced whole, as any other text is.
#pragma once

#include <string_view>

#include "cloud/sensitive_text_redaction.h"

namespace halvion {

// Whether the stream is sensitive: its text is, or one of the lines its chunks make holds a
// marker, a device's secret or a typed secret, with escape sequences removed, either as typed
// or with backspaces and line kills applied. A line is cut at CR or LF. A stream line that is
// not such a chunk counts only as part of the stream's text.
bool raw_terminal_stream_is_sensitive(std::string_view stream,
                                      const SensitiveTextRedactor& redactor);

}  // namespace halvion
