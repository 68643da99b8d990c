// Test support: the hand-written export file of the export seed's Work Session, and edits
// of its text, for the tests that import it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace halvion::testing {

// testdata/export_core.json: ws-core (reference INC-7, Troubleshooting, Completed) with one
// link (terminal wst-1), a troubleshooting form, three events (the last naming wst-1 and
// history-1), one piece of evidence naming both, and two recordings: history-2 of ws-other
// holding one command of ws-core, then ws-core's own history-1 with two commands.
inline std::string core_export_text() {
  std::ifstream file(std::string(HALVION_WORKSESSIONS_TESTDATA) + "/export_core.json",
                     std::ios::binary);
  EXPECT_TRUE(file) << "export_core.json";
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// `text` with the first occurrence of each `from` replaced by its `to`.
inline std::string edited(std::string text,
                          const std::vector<std::pair<std::string, std::string>>& edits) {
  for (const auto& [from, to] : edits) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "not in the text: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
  }
  return text;
}

// The core export's status line, to edit.
inline constexpr char kCoreStatus[] = R"("status": "Completed",)";

}  // namespace halvion::testing
