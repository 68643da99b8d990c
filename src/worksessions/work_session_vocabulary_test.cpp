/*
 * Checks both normalizers against tables that pair an input with the expected text, be it a
 * canonical name or an error message. One helper walks either table, so a new name needs only a
 * new row.
 */
#include "worksessions/work_session_vocabulary.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace halvion {
namespace {

// The array is taken by reference so that N is deduced from the table.
template <typename Normalize, std::size_t N>
void expect_names(Normalize normalize, const std::pair<std::string, std::string> (&cases)[N]) {
  for (const auto& [text, expected] : cases) {
    const Result<std::string> got = normalize(text);
    // A success is compared by its value and a failure by its message. The brackets make blank
    // input visible in a report.
    EXPECT_EQ(got.ok() ? *got : got.error(), expected) << "[" << text << "]";
  }
}

TEST(WorkSessionVocabulary, StatusesByEveryAcceptedName) {
  const std::string unsupported = "Unsupported Work Session status.";
  // The no-break space U+00A0 and the ideographic space U+3000 are trimmed like ASCII white space.
  const std::pair<std::string, std::string> cases[] = {
      {"open", "Active"},          {" ACTIVE\u00a0", "Active"},  {"Paused", "Paused"},
      {"\u3000completed\n", "Completed"}, {"archived", "Archived"}, {"Canceled", "Archived"},
      {"CANCELLED", "Archived"},   {"resume", unsupported},      {"", unsupported},
      // Only A-Z fold; U+200B is not white space.
      {"\u00c4ctive", unsupported}, {"active\u200b", unsupported}, {"act ive", unsupported},
  };
  expect_names(normalize_work_session_status, cases);
}

TEST(WorkSessionVocabulary, TypesByEveryAcceptedName) {
  const std::string unsupported = "Unsupported Work Session type.";
  // Spacing and hyphens inside a name must match an accepted form; only the ends are trimmed.
  const std::pair<std::string, std::string> cases[] = {
      {"troubleshooting", "Troubleshooting"},
      {"PROVISIONING", "Provisioning"},
      {"deprovisioning", "Deprovisioning"},
      {"De-Provisioning", "Deprovisioning"},
      {"maintenance", "Maintenance"},
      {"change", "Change"},
      {"audit", "Audit"},
      {"investigation", "Investigation"},
      {"review", "Review"},
      {"Validation", "Review"},
      {"review/validation", "Review"},
      {" Review / Validation ", "Review"},
      {"review /validation", unsupported},
      {"de provisioning", unsupported},
      {"   ", unsupported},
  };
  expect_names(normalize_work_session_type, cases);
}

}  // namespace
}  // namespace halvion
