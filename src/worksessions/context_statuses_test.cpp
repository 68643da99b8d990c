#include "worksessions/context_statuses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halvion {
namespace {

struct StatusCase {
  std::string input;
  std::string stored;  // empty: refused
};

// Both tables whole, and the inputs they must refuse: only ASCII letters fold, blanks of any
// kind are trimmed, and the empty text is no status.
TEST(ContextStatuses, InvestigationStatusesFoldToTheirStoredText) {
  const std::vector<StatusCase> cases = {
      {"open", "Open"},
      {"Investigating", "Investigating"},
      {"MITIGATED", "Mitigated"},
      {"escalated", "Escalated"},
      {"  RESOLVED \t", "Resolved"},
      {"\u00a0open\u2003", "Open"},
      {"", ""},
      {"   ", ""},
      {"closed", ""},
      {"Open.", ""},
      {"\u0130nvestigating", ""},  // capital I with dot: not an ASCII letter
  };
  for (const StatusCase& c : cases) {
    const Result<std::string> normalized = normalize_investigation_status(c.input);
    if (c.stored.empty()) {
      ASSERT_FALSE(normalized.ok()) << c.input << " gave " << normalized.value();
      EXPECT_EQ(normalized.error(), "Unsupported troubleshooting status.") << c.input;
    } else {
      ASSERT_TRUE(normalized.ok()) << c.input << ": " << normalized.error();
      EXPECT_EQ(*normalized, c.stored) << c.input;
    }
  }
}

TEST(ContextStatuses, ProvisioningStatusesFoldToTheirStoredText) {
  const std::vector<StatusCase> cases = {
      {"planned", "Planned"},
      {"PROGRESS", "In progress"},
      {"In Progress", "In progress"},
      {" in-progress ", "In progress"},
      {"Validating", "Validating"},
      {"validation", "Validating"},
      {"complete", "Completed"},
      {"COMPLETED", "Completed"},
      {"blocked", "Blocked"},
      {"in_progress", ""},
      {"in  progress", ""},
      {"", ""},
      {"open", ""},
      {"bloc\u212aed", ""},  // the Kelvin sign folds to k only under Unicode rules
  };
  for (const StatusCase& c : cases) {
    const Result<std::string> normalized = normalize_provisioning_status(c.input);
    if (c.stored.empty()) {
      ASSERT_FALSE(normalized.ok()) << c.input << " gave " << normalized.value();
      EXPECT_EQ(normalized.error(), "Unsupported provisioning status.") << c.input;
    } else {
      ASSERT_TRUE(normalized.ok()) << c.input << ": " << normalized.error();
      EXPECT_EQ(*normalized, c.stored) << c.input;
    }
  }
}

}  // namespace
}  // namespace halvion
