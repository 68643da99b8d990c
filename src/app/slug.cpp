#include "app/slug.h"

#include "base/utf8.h"

namespace halvion {
namespace {

// The full Unicode lower-case mapping, as far as it can yield an ASCII letter or digit.
// Only two characters outside ASCII map to one: U+0130 (capital I with dot above) to "i"
// followed by U+0307, which separates, and U+212A (Kelvin sign) to "k". Everything else
// outside ASCII stays outside ASCII and separates.
struct Lowered {
  char kept;            // the ASCII letter or digit, or 0 when the character separates
  bool then_separator;  // the mapping goes on with a character that separates
};

Lowered lower_for_slug(char32_t c) {
  if (c >= 'A' && c <= 'Z') return {static_cast<char>(c - 'A' + 'a'), false};
  if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return {static_cast<char>(c), false};
  if (c == 0x0130) return {'i', true};
  if (c == 0x212A) return {'k', false};
  return {0, false};
}

}  // namespace

std::string slugify_id(std::string_view text) {
  std::string slug;
  slug.reserve(text.size());
  bool after_separator = false;
  const auto separate = [&] {
    if (!slug.empty() && !after_separator) {
      slug.push_back('-');
      after_separator = true;
    }
  };
  for (std::size_t pos = 0; pos < text.size();) {
    const Lowered lowered = lower_for_slug(decode_utf8_at(text, pos));
    if (lowered.kept == 0) {
      separate();
      continue;
    }
    slug.push_back(lowered.kept);
    after_separator = false;
    if (lowered.then_separator) separate();
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  if (slug.empty()) return "device";
  return slug;
}

}  // namespace halvion
