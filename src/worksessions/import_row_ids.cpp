/*
 * Makes the new ids of imported rows and translates old references into them. The two map builders
 * run over the package's lists first; remap_imported_row_id then resolves references against the
 * map it is given, and nothing is kept between calls.
 */
#include "worksessions/import_row_ids.h"

#include "base/unicode_text.h"

namespace halvion {

std::string import_row_id(std::string_view prefix, std::string_view stamp, std::size_t position) {
  std::string id(prefix);
  id += "-import-";
  id += stamp;
  id += '-';
  id += std::to_string(position);
  return id;
}

ImportedIdMap build_history_id_map(const std::vector<SessionHistoryRecord>& recordings,
                                   std::string_view stamp) {
  ImportedIdMap map;
  for (std::size_t index = 0; index < recordings.size(); ++index) {
    map.insert_or_assign(recordings[index].id,
                         import_row_id(kImportedHistoryPrefix, stamp, index + 1));
  }
  return map;
}

ImportedIdMap build_terminal_id_map(const std::vector<WorkSessionLinkedDevice>& links,
                                    std::string_view stamp) {
  ImportedIdMap map;
  for (std::size_t index = 0; index < links.size(); ++index) {
    // A link without a terminal id still uses up its position, so numbers can be skipped: if only
    // the first and third links have one, their ids end in -1 and -3.
    if (!links[index].terminal_session_id) continue;
    map.insert_or_assign(*links[index].terminal_session_id,
                         import_row_id(kImportedTerminalPrefix, stamp, index + 1));
  }
  return map;
}

std::optional<std::string> remap_imported_row_id(const std::optional<std::string>& old_id,
                                                 const ImportedIdMap& map) {
  if (!old_id) return std::nullopt;
  const auto found = map.find(trim_unicode_whitespace(*old_id));
  if (found == map.end()) return std::nullopt;
  return found->second;
}

}  // namespace halvion
