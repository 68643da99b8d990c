// The Session History dialog's reads of the stored commands, a page at a time, and its actions
// on one stored command. However many commands are stored, each read costs about the same: the
// pages come through the command page index (newest first), a search through the command text
// index, and the totals from the rows kept per recording (inventory_schema.h).
#pragma once

#include <cstdint>
#include <string>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/session_history_page_records.h"
#include "records/session_history_records.h"

namespace halvion {

// The page size when the query names none, and the largest it may name.
inline constexpr std::uint32_t kSessionHistoryPageSize = 50;
inline constexpr std::uint32_t kSessionHistoryPageSizeLimit = 500;

// The commands newest first: by the timestamp text, then the recording id and the command's
// number, each later first. A search (trimmed; blank is none) keeps the commands whose text
// holds it, letters compared without case; one of three characters or more is looked up in the
// text index, a shorter one read along the page index. The first page (no `after`) also
// carries the totals of every matching command and whether any recording is stored.
Result<SessionHistoryPage> session_history_page(const SessionHistoryPageQuery& query,
                                                const ApplicationHandle& app);

// The statement that reads the page of `query` (parameters ?1 .. ?6), for a look at its plan.
std::string session_history_page_statement(const SessionHistoryPageQuery& query);

// One stored command whole, by its recording's trimmed id and its number; "Session History
// not found." when there is none.
Result<SessionHistoryCommandRecord> session_history_command_get(
    const std::string& session_history_id, std::int64_t command_index,
    const ApplicationHandle& app);

// Deletes one stored command; the recording goes with its last command. Answers how many
// recordings went with it (0 or 1); "Session History not found." when there is no such command.
Result<std::uint64_t> session_history_command_delete(const std::string& session_history_id,
                                            std::int64_t command_index,
                                            const ApplicationHandle& app);

void add_session_history_page_command_rows(CommandRows& rows);

}  // namespace halvion
