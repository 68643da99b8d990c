// JSON text as the page's events cross into the web view: every character past ASCII written as
// its \u escape, so the text is all ASCII. The web view keeps an ASCII text as one byte a
// character from the call into the page to the page's parse; a single character past ASCII would
// make it convert the whole batch to two bytes a character and copy it so, on both sides.
// Bytes that are not UTF-8 (which JSON text may not hold, and the call into the page refuses)
// become U+FFFD, one for each maximal part of a character that cannot complete.
#pragma once

#include <string>
#include <string_view>

namespace halvion {

// Appends `json` to `out`, escaped as above; ASCII is copied as it is.
void append_ascii_json(std::string& out, std::string_view json);

}  // namespace halvion
