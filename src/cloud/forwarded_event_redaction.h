// A forwarded timeline event leaves the machine with the Operational Trace's redaction,
// whatever the page did to it: a text of its payload that holds a marker word, a device's
// secret or a secret typed at a password prompt in one of the Work Session's recordings is
// replaced whole, and so is a text that is, trimmed, a command typed at such a prompt, however
// short (the trace masks those commands whole too).
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/sensitive_text_redaction.h"
#include "records/json/json_value.h"
#include "records/session_history_records.h"

namespace halvion {

// What the redaction of a Work Session's events knows of its recordings: built once from them
// and used for any number of payloads.
struct ForwardedEventSecrets {
  SensitiveTextRedactor redactor;
  std::set<std::string, std::less<>> prompted;  // the commands typed at prompts, trimmed
};

// `recordings`: the Work Session's saved recordings with their commands; only what was typed
// and the commands' cleaned output are looked at, never the raw stream or raw output. The
// Work Session's id and its recordings' ids are the program's own and pass the typed-secret
// test, as timestamps do.
ForwardedEventSecrets forwarded_event_secrets(std::string_view work_session_id,
                                              std::vector<SessionHistoryRecord> recordings);

JsonValue redact_forwarded_event_payload(JsonValue payload, const ForwardedEventSecrets& secrets);

// The two in one.
JsonValue redact_forwarded_event_payload(JsonValue payload, std::string_view work_session_id,
                                         std::vector<SessionHistoryRecord> recordings);

}  // namespace halvion
