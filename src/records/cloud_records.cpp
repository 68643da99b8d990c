#include "records/cloud_records.h"

#include "base/unicode_text.h"
#include "records/engine/record.h"

namespace halvion {

namespace {

// Whether `text` holds a C0 control, DEL or a C1 control (U+0080 to U+009F, in UTF-8 the
// byte 0xC2 followed by 0x80 to 0x9F).
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

}  // namespace

Status check_installation_token(const std::string& token) {
  if (has_control_character(token)) {
    return make_error(
        "invalid value: access token with a control character, expected a token without "
        "control characters");
  }
  return ok_status();
}

Status check_offered_installation_token(const std::string& token) {
  if (trim_unicode_whitespace(token).empty()) return ok_status();
  return check_installation_token(token);
}

}  // namespace halvion
