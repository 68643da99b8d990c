// The ids an import gives the rows it creates, and the two maps from the package's old ids
// to them. Every row id but the Work Session's is "{prefix}-import-{stamp}-{position}": the
// stamp is one clock reading per import, the position counts from 1 in the package's list.
// The maps are keyed by the old ids exactly as the package has them; a lookup through
// remap_imported_row_id trims the old id first, as the events and evidence that name them
// may carry blanks the links and recordings did not.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/session_history_records.h"
#include "records/work_session_link_records.h"

namespace halvion {

inline constexpr char kImportedHistoryPrefix[] = "history";
inline constexpr char kImportedTerminalPrefix[] = "wst";
inline constexpr char kImportedTimelinePrefix[] = "tl";
inline constexpr char kImportedEvidencePrefix[] = "ev";

// Old id -> new id.
using ImportedIdMap = std::map<std::string, std::string, std::less<>>;

// "{prefix}-import-{stamp}-{position}".
std::string import_row_id(std::string_view prefix, std::string_view stamp, std::size_t position);

// Every recording's id to its "history" id; a later recording with the same old id takes
// the entry over, so both are given one new id (and the second insert fails).
ImportedIdMap build_history_id_map(const std::vector<SessionHistoryRecord>& recordings,
                                   std::string_view stamp);

// The terminal session id of every link that has one (the empty text included) to the
// "wst" id of the link's position; a later link with the same old id takes the entry over.
ImportedIdMap build_terminal_id_map(const std::vector<WorkSessionLinkedDevice>& links,
                                    std::string_view stamp);

// Absent for an absent old id; else the trimmed old id looked up in `map`: its new id, or
// absent when the map does not hold it.
std::optional<std::string> remap_imported_row_id(const std::optional<std::string>& old_id,
                                                 const ImportedIdMap& map);

}  // namespace halvion
