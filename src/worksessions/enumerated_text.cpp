#include "worksessions/enumerated_text.h"

#include "base/unicode_text.h"

namespace halvion {

Result<std::string> normalize_enumerated_text(std::string_view text,
                                              std::span<const AcceptedText> accepted,
                                              std::string_view refusal) {
  std::string folded(trim_unicode_whitespace(text));
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const AcceptedText& entry : accepted) {
    if (entry.input == folded) return std::string(entry.canonical);
  }
  return make_error(std::string(refusal));
}

}  // namespace halvion
