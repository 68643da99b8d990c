// The one way Work Session enumerations (statuses, types, context statuses) read a text from
// the page or a package: trimmed, the ASCII letters A to Z lower-cased, looked up among the
// accepted inputs, answered as the canonical stored text.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

struct AcceptedText {
  std::string_view input;      // lower-case, as compared
  std::string_view canonical;  // as stored and answered
};

// The canonical text of `text`, or `refusal` when no accepted input matches (the empty text
// included). Only ASCII letters are folded: "İ" or "K" (the Kelvin sign) never match.
Result<std::string> normalize_enumerated_text(std::string_view text,
                                              std::span<const AcceptedText> accepted,
                                              std::string_view refusal);

}  // namespace halvion
