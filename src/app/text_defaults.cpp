/*
 * Trims once and copies whichever view is chosen, so the result outlives both arguments.
 */
#include "app/text_defaults.h"

#include "base/unicode_text.h"

namespace halvion {

std::string trimmed_or_default(std::string_view text, std::string_view fallback) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  return std::string(trimmed.empty() ? fallback : trimmed);
}

}  // namespace halvion
