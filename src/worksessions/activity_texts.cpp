#include "worksessions/activity_texts.h"

#include "base/unicode_text.h"

namespace halvion {

std::optional<std::string_view> trimmed_if_present(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view trimmed = trim_unicode_whitespace(*text);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

SqlParam trimmed_or_null(const std::optional<std::string>& text) {
  const std::optional<std::string_view> trimmed = trimmed_if_present(text);
  return trimmed ? SqlParam(*trimmed) : SqlParam(nullptr);
}

std::optional<std::string> given_activity_time(const std::optional<std::string>& text) {
  const std::optional<std::string_view> trimmed = trimmed_if_present(text);
  if (!trimmed || *trimmed == "CURRENT_TIMESTAMP") return std::nullopt;
  return std::string(*trimmed);
}

}  // namespace halvion
