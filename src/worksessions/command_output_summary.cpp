/*
 * Settles which output summary a command carries, deriving one from the raw output when none came
 * with it.
 */
#include "worksessions/command_output_summary.h"

#include <string_view>

#include "base/unicode_text.h"

namespace halvion {

SessionCommandOutputSummary effective_output_summary(const SessionHistoryCommandRecord& command) {
  if (command.output_summary) return *command.output_summary;
  SessionCommandOutputSummary summary;
  std::string_view rest = command.output;
  while (true) {
    const std::size_t feed = rest.find('\n');
    // For "a\n\n b\n" the pieces are "a", "", " b" and a last "", which gives 2; without a feed,
    // substr takes the remainder.
    if (!trim_unicode_whitespace(rest.substr(0, feed)).empty()) ++summary.output_lines;
    if (feed == std::string_view::npos) break;
    rest.remove_prefix(feed + 1);
  }
  summary.output_bytes = command.output_bytes;
  summary.has_output = !trim_unicode_whitespace(command.output).empty();
  summary.truncated = command.output_truncated;
  return summary;
}

}  // namespace halvion
