/*
 * Prepares the optional texts of an activity for storage, with absent and blank text both ending
 * as none through one shared trim. The views it hands out point into the caller's string, so that
 * string must outlive them.
 */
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

SqlParam text_or_null(const std::optional<std::string>& text) {
  return text ? SqlParam(*text) : SqlParam(nullptr);
}

std::optional<std::string> given_activity_time(const std::optional<std::string>& text) {
  const std::optional<std::string_view> trimmed = trimmed_if_present(text);
  if (!trimmed || *trimmed == "CURRENT_TIMESTAMP") return std::nullopt;
  return std::string(*trimmed);
}

std::string_view cut_to_characters(std::string_view text, std::size_t limit) {
  std::size_t end = 0;
  for (std::size_t kept = 0; kept < limit && end < text.size(); ++kept) {
    // Stepping by the decoded length keeps the cut between characters: with a limit of 2, "aéb"
    // ends at byte 3, after the two-byte é.
    end += decode_utf8_char(text, end).length;
  }
  return text.substr(0, end);
}

}  // namespace halvion
