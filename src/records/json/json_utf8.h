// UTF-8 validation for the bytes form of the text reader: well-formed sequences only, no
// overlong forms, no surrogates, nothing above U+10FFFF. The one decoder of validity is
// base's (utf8.h), which also says where a text goes wrong; the reader needs only whether.
#pragma once

#include <string_view>

#include "base/utf8.h"

namespace halvion {

inline bool is_valid_utf8(std::string_view bytes) { return !find_utf8_error(bytes).has_value(); }

}  // namespace halvion
