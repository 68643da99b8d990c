// The Work Session export file: one Work Session with its contexts, timeline, evidence and
// recorded terminal sessions. Written as pretty JSON (two blanks per level, no final line
// feed) for the page to save; read back, whole, by the import. The reader tests form only:
// the import judges schemaVersion and the texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "records/engine/record_table.h"
#include "records/json/json_text_input.h"
#include "records/operational_records.h"
#include "records/session_history_records.h"
#include "records/work_session_context_records.h"
#include "records/work_session_records.h"

namespace halvion {

// The package format the export writes and the import accepts.
inline constexpr std::uint16_t kWorkSessionExportSchemaVersion = 1;

// Required: all but the two contexts, which may be null or left out (the array form still
// needs all eight elements). The lists may be empty but must be present.
struct WorkSessionExportPackage {
  std::uint16_t schema_version = 0;  // schemaVersion
  std::string exported_at;           // exportedAt: the database clock, ISO 8601 with "Z"
  WorkSessionRecord work_session;    // workSession, with its linked devices
  std::optional<TroubleshootingContextRecord> troubleshooting_context;  // troubleshootingContext
  std::optional<ProvisioningContextRecord> provisioning_context;        // provisioningContext
  std::vector<OperationalTimelineEventRecord> timeline_events;          // timelineEvents
  std::vector<OperationalEvidenceRecord> evidence;
  std::vector<SessionHistoryRecord> session_history;  // sessionHistory

  bool operator==(const WorkSessionExportPackage&) const = default;
};

constexpr auto describe_record(const WorkSessionExportPackage*) {
  using R = WorkSessionExportPackage;
  return record_table<R>("WorkSessionExportPackage",
                         required_field("schemaVersion", &R::schema_version),
                         required_field("exportedAt", &R::exported_at),
                         required_field("workSession", &R::work_session),
                         optional_field("troubleshootingContext", &R::troubleshooting_context),
                         optional_field("provisioningContext", &R::provisioning_context),
                         required_field("timelineEvents", &R::timeline_events),
                         required_field("evidence", &R::evidence),
                         required_field("sessionHistory", &R::session_history));
}

// The export file's text.
std::string serialize_work_session_export_package_pretty(const WorkSessionExportPackage& package);

// The `packageJson` text of an import: one package, then only blanks. Messages end in the
// position suffix; the import puts "Invalid Work Session export JSON: " in front.
Result<WorkSessionExportPackage> parse_work_session_export_package_json(std::string_view text);

}  // namespace halvion
