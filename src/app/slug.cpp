/*
 * Builds the slug in one pass over the lower-cased text, decoding a character at a time so that a
 * multi-byte letter separates as a whole.
 */
#include "app/slug.h"

#include "base/unicode_text.h"

namespace halvion {

std::string slugify_id(std::string_view text) {
  const std::string lowered = to_unicode_lowercase(text);
  std::string slug;
  slug.reserve(lowered.size());
  bool after_separator = false;
  for (std::size_t pos = 0; pos < lowered.size();) {
    const Utf8Char c = decode_utf8_char(lowered, pos);
    pos += c.length;
    const bool kept = c.valid && ((c.code >= 'a' && c.code <= 'z') || (c.code >= '0' && c.code <= '9'));
    if (kept) {
      slug.push_back(static_cast<char>(c.code));
      // An empty slug takes no hyphen and a run adds just one, so "  --Lab__Switch--  " becomes
      // "lab-switch-" before the trailing hyphen is dropped.
      after_separator = false;
    } else if (!slug.empty() && !after_separator) {
      slug.push_back('-');
      after_separator = true;
    }
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  if (slug.empty()) return "device";
  return slug;
}

}  // namespace halvion
