/*
 * Builds the text in one pass, adding the comma before each kept tag but the first, so dropped
 * tags leave no stray commas.
 */
#include "inventory/device_tags.h"

#include <string_view>

#include "base/unicode_text.h"

namespace halvion {

std::string join_device_tags(const std::vector<std::string>& tags) {
  std::string joined;
  for (const std::string& tag : tags) {
    const std::string_view kept = trim_unicode_whitespace(tag);
    if (kept.empty()) continue;
    if (!joined.empty()) joined += ',';
    joined += kept;
  }
  return joined;
}

}  // namespace halvion
