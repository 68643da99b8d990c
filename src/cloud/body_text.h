// A reply body as text, decoded by the charset its Content-Type names (UTF-8 when none is
// named or the name is unknown), every undecodable sequence replaced by U+FFFD. The labels
// that web content uses for Windows-1252 (latin1, iso-8859-1, us-ascii) decode as
// Windows-1252, as browsers and the back end's web servers mean them.
#pragma once

#include <string>
#include <string_view>

namespace halvion {

// The charset parameter of a Content-Type value, ASCII lower-cased and unquoted; empty when
// there is none.
std::string content_type_charset(std::string_view content_type);

std::string decode_body_text(std::string_view body, std::string_view content_type);

}  // namespace halvion
