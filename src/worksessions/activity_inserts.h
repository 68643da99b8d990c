// The statements that add one timeline event and one piece of evidence, shared by the
// commands that record them and by the import. A NULL happening time stores the database's
// current time.
#pragma once

namespace halvion {

// ?1 id, ?2 work_session_id, ?3 event_type, ?4 device_id, ?5 hostname, ?6 management_ip,
// ?7 terminal_session_id, ?8 session_history_id, ?9 command, ?10 output,
// ?11 raw_terminal_output, ?12 output_summary_json, ?13 summary, ?14 occurred_at.
inline constexpr char kInsertTimelineEventSql[] =
    "INSERT INTO operational_timeline_events (id, work_session_id, event_type, device_id, "
    "hostname, management_ip, terminal_session_id, session_history_id, command, output, "
    "raw_terminal_output, output_summary_json, summary, occurred_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
    "COALESCE(?14, CURRENT_TIMESTAMP))";

// ?1 id, ?2 work_session_id, ?3 device_id, ?4 hostname, ?5 management_ip,
// ?6 terminal_session_id, ?7 session_history_id, ?8 command, ?9 output_excerpt, ?10 note,
// ?11 captured_at.
inline constexpr char kInsertEvidenceSql[] =
    "INSERT INTO operational_evidence (id, work_session_id, device_id, hostname, "
    "management_ip, terminal_session_id, session_history_id, command, output_excerpt, note, "
    "captured_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
    "COALESCE(?11, CURRENT_TIMESTAMP))";

}  // namespace halvion
