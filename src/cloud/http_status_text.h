// How a reply's status is named in failure texts: the code, a blank and the reason phrase of
// the HTTP status code registry ("404 Not Found"), or "<unknown status code>" where the
// registry names none (418 and 306 are marked unused there; 599 was never assigned).
#pragma once

#include <string>
#include <string_view>

namespace halvion {

// The registry's phrase, or an empty view.
std::string_view http_reason_phrase(long code);

// "404 Not Found", "599 <unknown status code>".
std::string http_status_text(long code);

}  // namespace halvion
