// A recording's raw terminal stream as the trace publishes it. The page writes one stream line
// per keystroke chunk and per output chunk (compact JSON of timestamp, direction and data), so
// a line typed at the shell arrives one character at a time, and so does its echo: no single
// chunk holds a marker word or a typed secret. The stream is therefore judged by the lines its
// chunks make when put together, each direction on its own, and every piece of a sensitive line
// is replaced in whichever chunk it travelled.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cloud/sensitive_text_redaction.h"

namespace halvion {

// The stream with the data of every chunk piece that belongs to a sensitive line replaced by
// the redaction text (line ends stay; the other lines of a chunk stay), or nothing when no line
// is sensitive. A line is cut at CR or LF; it is sensitive when its text with escape sequences
// removed, either as typed or with backspaces applied, holds a marker or a typed secret. A
// stream line that is not such a chunk is judged alone and replaced whole when sensitive.
std::optional<std::string> redact_raw_terminal_stream(std::string_view stream,
                                                      const SensitiveTextRedactor& redactor);

}  // namespace halvion
