#include "cloud/forwarded_event_redaction.h"

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "base/unicode_text.h"
#include "cloud/password_prompt.h"
#include "cloud/sensitive_text_redaction.h"
#include "records/work_session_export.h"

namespace halvion {

JsonValue redact_forwarded_event_payload(JsonValue payload,
                                         std::vector<SessionHistoryRecord> recordings) {
  // The recordings as the trace reads them: in a package.
  WorkSessionExportPackage package;
  package.session_history = std::move(recordings);
  const SensitiveTextRedactor redactor(secrets_typed_at_password_prompts(package));
  std::set<std::string, std::less<>> prompted;
  for (const SessionHistoryRecord& recording : package.session_history) {
    const std::vector<bool> at_prompt = commands_typed_at_password_prompt(recording);
    for (std::size_t i = 0; i < at_prompt.size(); ++i) {
      if (!at_prompt[i]) continue;
      const SessionHistoryCommandRecord& command = recording.commands[i];
      for (const std::string* typed :
           {&command.command, &command.submitted_command, &command.raw_input}) {
        const std::string_view text = trim_unicode_whitespace(*typed);
        if (!text.empty()) prompted.emplace(text);
      }
    }
  }
  for_each_text(payload, [&](std::string& text) {
    if (redactor.is_sensitive(text) || prompted.contains(trim_unicode_whitespace(text))) {
      text = kRedactedSensitiveText;
    }
  });
  return payload;
}

}  // namespace halvion
