// The operational timeline: the page records one event per happening (a command run, its
// output, a note, a device joining, a lifecycle change...) and lists the newest. Events
// normally belong to a Work Session but may be stored without one. Each command opens its
// own connection to the inventory database.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/application_handle.h"
#include "app/command_row.h"
#include "base/result.h"
#include "records/operational_records.h"
#include "requests/operational_requests.h"

namespace halvion {

// Checks in order: the event type, the summary ("Timeline event summary is required."), the
// Work Session (existence only for the four lifecycle types, else the activity guard for
// "timeline events"); then makes the id and inserts. Answers the row as read back.
Result<OperationalTimelineEventRecord> operational_timeline_record(
    const OperationalTimelineEventRequest& event, const ApplicationHandle& app);

// The 20 newest events of one Work Session, or of all and of none when the id is absent or
// blank.
Result<std::vector<OperationalTimelineEventRecord>> operational_timeline_list(
    const std::optional<std::string>& work_session_id, const ApplicationHandle& app);

CommandRows timeline_command_rows();

}  // namespace halvion
