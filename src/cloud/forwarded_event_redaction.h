// A forwarded timeline event leaves the machine with the Operational Trace's redaction,
// whatever the page did to it: a text of its payload that holds a marker word, a device's
// secret or a secret typed at a password prompt in one of the Work Session's recordings is
// replaced whole, and so is a text that is, trimmed, a command typed at such a prompt, however
// short (the trace masks those commands whole too).
#pragma once

#include <string_view>
#include <vector>

#include "records/json/json_value.h"
#include "records/session_history_records.h"

namespace halvion {

// `recordings`: the Work Session's saved recordings with their commands; only what was typed
// and the commands' cleaned output are looked at, never the raw stream or raw output. The
// Work Session's id and its recordings' ids are the program's own and pass the typed-secret
// test, as timestamps do.
JsonValue redact_forwarded_event_payload(JsonValue payload, std::string_view work_session_id,
                                         std::vector<SessionHistoryRecord> recordings);

}  // namespace halvion
