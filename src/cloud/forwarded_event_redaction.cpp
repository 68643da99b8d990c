/*
 * Removes secrets from an event payload in two passes. The first applies a redactor built from the
 * session's recordings; the second replaces texts that equal something typed at a password prompt.
 * Gathering the secrets is separate from applying them, so one set can serve several payloads,
 * while the last overload does both.
 */
#include "cloud/forwarded_event_redaction.h"

#include <string>
#include <string_view>
#include <utility>

#include "base/unicode_text.h"
#include "cloud/password_prompt.h"
#include "cloud/sensitive_text_redaction.h"
#include "records/work_session_export.h"

namespace halvion {

ForwardedEventSecrets forwarded_event_secrets(std::string_view work_session_id,
                                              std::vector<SessionHistoryRecord> recordings) {
  // The recordings as the trace reads them: in a package.
  WorkSessionExportPackage package;
  package.work_session.id = std::string(work_session_id);
  package.session_history = std::move(recordings);
  // Reads the package's history because `recordings` has been moved from.
  const std::vector<std::string> typed = texts_typed_at_password_prompts(package.session_history);
  return ForwardedEventSecrets{package_redactor(package),
                               std::set<std::string, std::less<>>(typed.begin(), typed.end())};
}

JsonValue redact_forwarded_event_payload(JsonValue payload, const ForwardedEventSecrets& secrets) {
  payload = redact_json_value(std::move(payload), secrets.redactor);
  for_each_text(payload, [&secrets](std::string& text) {
    // Compares the whole trimmed text: " x9! " is replaced, but "x9!" within a longer sentence is
    // not matched here.
    if (secrets.prompted.contains(trim_unicode_whitespace(text))) text = kRedactedSensitiveText;
  });
  return payload;
}

JsonValue redact_forwarded_event_payload(JsonValue payload, std::string_view work_session_id,
                                         std::vector<SessionHistoryRecord> recordings) {
  return redact_forwarded_event_payload(
      std::move(payload), forwarded_event_secrets(work_session_id, std::move(recordings)));
}

}  // namespace halvion
