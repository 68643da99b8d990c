// UTF-8 validation for the bytes form of the text reader: well-formed sequences only, no
// overlong forms, no surrogates, nothing above U+10FFFF.
#pragma once

#include <string_view>

namespace halvion {

bool is_valid_utf8(std::string_view bytes);

}  // namespace halvion
