// Test support: one small Work Session with something in every part of its export package,
// written straight into the database file with fixed times, for the export, summary and
// deletion tests.
#pragma once

namespace halvion::testing {

// ws-core (Completed; 3 h 30 min from start to end, 9000 s active): one open link (dev-1) and
// one closed one, a troubleshooting form and no provisioning form, three events in both time
// forms (one troubleshooting and one provisioning activity), one piece of evidence, its own
// recording history-1 (dev-1, two commands, one with a warning) and history-2 of ws-other
// (blank device id, address 10.0.0.2) holding one command of ws-core (with an error) and one
// of its own. ws-other also has an event and evidence of its own.
inline constexpr char kExportSeedSql[] =
    "INSERT INTO work_sessions (id, session_type, reference, customer, circuit_service, product, "
    "objective, engineer, status, started_at, ended_at, active_duration_seconds, created_at, "
    "updated_at) VALUES "
    "('ws-core', 'Troubleshooting', 'INC-7', 'Acme Énergie', 'MPLS-100', 'L3VPN', "
    "'Restore BGP' || char(10) || 'then verify', 'Rémi', 'Completed', '2026-03-04 01:00:00', "
    "'2026-03-04 04:30:00', 9000, '2026-03-04 01:00:00', '2026-03-04 04:30:00'), "
    "('ws-other', 'Change', 'CHG-1', '', '', '', '', '', 'Paused', '2026-03-04 00:30:00', NULL, "
    "60, '2026-03-04 00:30:00', '2026-03-04 00:31:00');"
    "INSERT INTO work_session_links (work_session_id, device_id, hostname, management_ip, "
    "terminal_session_id, linked_at, unlinked_at) VALUES "
    "('ws-core', 'dev-9', 'old.lab', '10.0.0.9', 'wst-0', '2026-03-04 01:01:00', "
    "'2026-03-04 01:02:00'), "
    "('ws-core', 'dev-1', 'pe1.lab', '10.0.0.1', 'wst-1', '2026-03-04 01:05:00', NULL);"
    "INSERT INTO troubleshooting_contexts (work_session_id, ticket, problem, impact, next_step, "
    "investigation_status, created_at, updated_at) VALUES ('ws-core', 'INC-7', 'BGP down', "
    "'Two sites', 'Call carrier', 'Open', '2026-03-04 01:50:00', '2026-03-04 02:00:00');"
    "INSERT INTO operational_timeline_events (id, work_session_id, event_type, device_id, "
    "hostname, management_ip, terminal_session_id, session_history_id, command, output, "
    "raw_terminal_output, output_summary_json, summary, occurred_at, created_at) VALUES "
    "('tl-1', 'ws-core', 'command_executed', 'dev-1', 'pe1.lab', '10.0.0.1', 'wst-1', "
    "'history-1', 'show bgp summary', 'Neighbor  State' || char(13, 10) || '10.0.0.9  Idle', "
    "'', '{\"outputLines\":2,\"outputBytes\":31,\"hasOutput\":true,\"hasError\":false,"
    "\"hasWarning\":true,\"truncated\":false}', 'BGP neighbour idle', '2026-03-04 01:10:00', "
    "'2026-03-04 01:10:00'), "
    "('tl-2', 'ws-core', 'troubleshooting_activity', NULL, NULL, NULL, NULL, NULL, NULL, '', '', "
    "NULL, 'Checked optics', '2026-03-04T01:20:00.000Z', '2026-03-04 01:20:00'), "
    "('tl-3', 'ws-core', 'provisioning_activity', NULL, NULL, NULL, NULL, NULL, NULL, '', '', "
    "NULL, 'Asked for a port', '2026-03-04 01:15:00', '2026-03-04 01:15:00'), "
    "('tl-9', 'ws-other', 'note_added', NULL, NULL, NULL, NULL, NULL, NULL, '', '', NULL, "
    "'Other note', '2026-03-04 01:16:00', '2026-03-04 01:16:00');"
    "INSERT INTO operational_evidence (id, work_session_id, device_id, hostname, management_ip, "
    "terminal_session_id, session_history_id, command, output_excerpt, note, captured_at, "
    "created_at) VALUES "
    "('ev-1', 'ws-core', 'dev-1', 'pe1.lab', '10.0.0.1', 'wst-1', 'history-1', 'show log', "
    "'Line 1' || char(10) || 'Line 2 – done', NULL, '2026-03-04 01:12:00', "
    "'2026-03-04 01:12:00'), "
    "('ev-9', 'ws-other', NULL, NULL, NULL, NULL, NULL, NULL, 'other', 'n', "
    "'2026-03-04 01:13:00', '2026-03-04 01:13:00');"
    "INSERT INTO session_history_sessions (id, work_session_id, device_id, hostname, "
    "management_ip, vendor, role, location, started_at, ended_at, status, raw_terminal_stream) "
    "VALUES "
    "('history-1', 'ws-core', 'dev-1', 'pe1.lab', '10.0.0.1', 'vendor-a', 'pe', 'Lab', "
    "'2026-03-04 01:05:00', '2026-03-04 01:30:00', 'closed', 'pe1#'), "
    "('history-2', 'ws-other', '', 'pe2.lab', '10.0.0.2', 'vendor-b', 'p', 'Lab', "
    "'2026-03-04 01:40:00', NULL, 'open', '');"
    "INSERT INTO session_history_commands (session_id, command_index, work_session_id, command, "
    "raw_input, submitted_command, normalized_command, normalization_confidence, parser_version, "
    "raw_terminal_output, timestamp, ended_at, output, output_bytes, output_truncated, "
    "output_lines, has_output, has_error, has_warning) VALUES "
    "('history-1', 0, 'ws-core', 'show bgp summary', 'show bgp summary' || char(13), "
    "'show bgp summary', 'show bgp summary', 0.85, 'p1', '', '2026-03-04 01:10:00', "
    "'2026-03-04 01:10:02', 'Neighbor  State', 15, 0, 1, 1, 0, 1), "
    "('history-1', 1, 'ws-core', 'show clock', '', '', '', NULL, '', '', "
    "'2026-03-04 01:11:00', NULL, '', 0, 0, 0, 0, 0, 0), "
    "('history-2', 0, 'ws-other', 'show version', '', '', '', NULL, '', '', "
    "'2026-03-04 01:41:00', NULL, 'v1', 2, 0, 1, 1, 0, 0), "
    "('history-2', 1, 'ws-core', 'ping 10.0.0.9', '', '', '', NULL, '', '', "
    "'2026-03-04 01:42:00', NULL, '.....', 5, 1, 1, 1, 1, 0);";

}  // namespace halvion::testing
