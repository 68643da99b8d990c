// The request body of an Operational Trace publication: the trace document ("halvion.trace.v1")
// with its envelope (names, author, owner, workspace, provenance) around the observed and
// derived data of one export package, and the ids it is filed under. Also the small rules that
// settle its trace id and its creation time.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "cloud/work_session_cloud_binding.h"
#include "records/work_session_export.h"

namespace halvion {

inline constexpr char kOperationalTraceSchema[] = "halvion.trace.v1";

// The trimmed value when it holds a capital "T"; else the trimmed value with each blank
// (U+0020) made "T" and "Z" appended; the fallback when the value is blank. So a time written
// by CURRENT_TIMESTAMP becomes ISO 8601 and one already in that form stays as it is.
std::string normalize_trace_timestamp(std::string_view value, std::string_view fallback);

// A new random (version 4) UUID from the operating system's random source, hyphenated and in
// lower case: 36 characters.
Result<std::string> new_trace_uuid();

// The requested id exactly as given when it is not blank, else a new UUID.
Result<std::string> settle_trace_id(const std::optional<std::string>& requested);

struct OperationalTraceParts {
  std::string trace_id;
  std::string emitted_at;
  std::string created_at;
  std::string backend_work_session_id;
  CloudWorkspaceBinding workspace;
  std::string summary;
};

// The whole body as the compact text that is sent: {trace, work_session_id, workspace_id},
// keys in byte order at every depth.
std::string operational_trace_body_text(const OperationalTraceParts& parts,
                                        const WorkSessionExportPackage& package);

}  // namespace halvion
