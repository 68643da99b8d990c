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

JsonValue redact_forwarded_event_payload(JsonValue payload, std::string_view work_session_id,
                                         std::vector<SessionHistoryRecord> recordings) {
  // The recordings as the trace reads them: in a package.
  WorkSessionExportPackage package;
  package.work_session.id = std::string(work_session_id);
  package.session_history = std::move(recordings);
  const SensitiveTextRedactor redactor = package_redactor(package);
  const std::vector<std::string> typed = texts_typed_at_password_prompts(package.session_history);
  const std::set<std::string, std::less<>> prompted(typed.begin(), typed.end());
  payload = redact_json_value(std::move(payload), redactor);
  for_each_text(payload, [&prompted](std::string& text) {
    if (prompted.contains(trim_unicode_whitespace(text))) text = kRedactedSensitiveText;
  });
  return payload;
}

}  // namespace halvion
