// Standard Base64 (RFC 4648 alphabet "A-Z a-z 0-9 + /") without "=" padding, as SSH
// fingerprints are written. The decoder accepts only the canonical form: every character from
// the alphabet, no padding, no lone last character, and the unused low bits of the last
// character zero, so that one digest has exactly one text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace halvion {

std::string encode_unpadded_base64(std::string_view bytes);

// The bytes, or the fault as a short lower-case description ("invalid base64 character",
// "padding is not allowed", "invalid base64 length", "non-canonical base64 encoding").
Result<std::vector<unsigned char>> decode_canonical_unpadded_base64(std::string_view text);

}  // namespace halvion
