/*
 * Ties the record engine's pretty writer and its whole-text reader to the export package type,
 * adding no checks of its own.
 */
#include "records/work_session_export.h"

#include "records/engine/record.h"

namespace halvion {

std::string serialize_work_session_export_package_pretty(const WorkSessionExportPackage& package) {
  return record_to_pretty_json(package);
}

Result<WorkSessionExportPackage> parse_work_session_export_package_json(std::string_view text) {
  return parse_record_text<WorkSessionExportPackage>(text);
}

}  // namespace halvion
