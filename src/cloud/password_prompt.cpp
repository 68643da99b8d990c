#include "cloud/password_prompt.h"

#include <array>

#include "base/unicode_text.h"
#include "cloud/sensitive_text_redaction.h"

namespace halvion {
namespace {

constexpr std::array<std::string_view, 4> kPromptWords = {"password", "passwd", "passphrase",
                                                          "passcode"};
constexpr std::size_t kShortestTypedSecret = 4;

// `text` without Unicode white space at its end.
std::string_view trim_end(std::string_view text) {
  const std::string_view trimmed = trim_unicode_whitespace(text);
  if (trimmed.empty()) return trimmed;
  return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

std::size_t code_point_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += decode_utf8_char(text, pos).length) ++count;
  return count;
}

void mask(std::string& text) { text = kRedactedSensitiveText; }
void mask(std::optional<std::string>& text) {
  if (text) *text = kRedactedSensitiveText;
}

}  // namespace

bool output_ends_at_password_prompt(std::string_view output) {
  const std::string_view text = trim_end(output);
  if (text.empty() || text.back() != ':') return false;
  // The last line; a carriage return alone also starts one (a redrawn prompt).
  const std::size_t line_start = text.find_last_of("\r\n");
  const std::string line =
      to_ascii_lowercase(line_start == std::string_view::npos ? text : text.substr(line_start + 1));
  for (std::string_view word : kPromptWords) {
    if (line.find(word) != std::string::npos) return true;
  }
  return false;
}

std::vector<bool> commands_typed_at_password_prompt(const SessionHistoryRecord& recording) {
  std::vector<bool> prompted(recording.commands.size(), false);
  for (std::size_t i = 1; i < recording.commands.size(); ++i) {
    prompted[i] = output_ends_at_password_prompt(recording.commands[i - 1].output);
  }
  return prompted;
}

SessionHistoryCommandRecord masked_prompted_command(const SessionHistoryCommandRecord& command) {
  SessionHistoryCommandRecord masked = command;
  mask(masked.work_session_id);
  mask(masked.command);
  mask(masked.raw_input);
  mask(masked.submitted_command);
  mask(masked.normalized_command);
  mask(masked.parser_version);
  mask(masked.raw_terminal_output);
  mask(masked.timestamp);
  mask(masked.ended_at);
  mask(masked.output);
  return masked;
}

std::vector<std::string> secrets_typed_at_password_prompts(
    const WorkSessionExportPackage& package) {
  std::vector<std::string> secrets;
  for (const SessionHistoryRecord& recording : package.session_history) {
    const std::vector<bool> prompted = commands_typed_at_password_prompt(recording);
    for (std::size_t i = 0; i < prompted.size(); ++i) {
      if (!prompted[i]) continue;
      const SessionHistoryCommandRecord& command = recording.commands[i];
      for (const std::string* typed :
           {&command.command, &command.submitted_command, &command.raw_input}) {
        const std::string_view secret = trim_unicode_whitespace(*typed);
        if (code_point_count(secret) >= kShortestTypedSecret) secrets.emplace_back(secret);
      }
    }
  }
  return secrets;
}

}  // namespace halvion
