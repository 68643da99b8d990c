/*
 * Holds the SQL that builds the inventory database as constant arrays of type, name and statement,
 * and hands out each group through its own accessor. Nothing here runs SQL: a caller picks a group
 * and executes its entries in array order, tables before whatever indexes them. The groups are
 * kept apart because some can only be created once older tables have gained columns or had their
 * rows repaired. Statements that must follow a list's sort order are joined at compile time from
 * order text in shared headers. IF NOT EXISTS looks only at the name, so an edited statement does
 * not reach a database that already has that object.
 */
#include "store/inventory_schema.h"

#include "store/activity_instant_order.h"
#include "store/work_session_list_order.h"

namespace halvion {

namespace {

// The twelve tables, each with its columns in order and its table constraints after them.
const SchemaObject kTables[] = {
    {"table", "credentials",
     R"sql(
CREATE TABLE IF NOT EXISTS credentials (
  id TEXT PRIMARY KEY,
  label TEXT NOT NULL,
  auth_type TEXT NOT NULL,
  secret_ref TEXT NOT NULL,
  source TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);)sql"},
    {"table", "app_settings",
     R"sql(
CREATE TABLE IF NOT EXISTS app_settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);)sql"},
    {"table", "ssh_host_keys",
     R"sql(
CREATE TABLE IF NOT EXISTS ssh_host_keys (
  host TEXT NOT NULL,
  port INTEGER NOT NULL,
  fingerprint TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (host, port)
);)sql"},
    {"table", "devices",
     R"sql(
CREATE TABLE IF NOT EXISTS devices (
  id TEXT PRIMARY KEY,
  hostname TEXT NOT NULL,
  management_ip TEXT NOT NULL,
  connection_protocol TEXT NOT NULL DEFAULT 'ssh',
  connection_port INTEGER NOT NULL DEFAULT 22,
  vendor TEXT NOT NULL,
  model TEXT NOT NULL,
  role TEXT NOT NULL,
  location TEXT NOT NULL,
  os TEXT NOT NULL,
  uptime TEXT NOT NULL,
  status TEXT NOT NULL,
  device_group TEXT NOT NULL,
  credential_id TEXT,
  favorite INTEGER NOT NULL DEFAULT 0,
  recent INTEGER NOT NULL DEFAULT 0,
  tags TEXT NOT NULL DEFAULT '',
  bgp_value TEXT NOT NULL DEFAULT '-',
  bgp_status TEXT NOT NULL DEFAULT 'not connected',
  isis_value TEXT NOT NULL DEFAULT '-',
  isis_status TEXT NOT NULL DEFAULT 'not connected',
  cpu TEXT NOT NULL DEFAULT '-',
  memory TEXT NOT NULL DEFAULT '-',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (credential_id) REFERENCES credentials(id)
);)sql"},
    {"table", "session_history_sessions",
     R"sql(
CREATE TABLE IF NOT EXISTS session_history_sessions (
  id TEXT PRIMARY KEY,
  work_session_id TEXT,
  device_id TEXT NOT NULL,
  hostname TEXT NOT NULL,
  management_ip TEXT NOT NULL,
  vendor TEXT NOT NULL,
  role TEXT NOT NULL,
  location TEXT NOT NULL,
  started_at TEXT NOT NULL,
  ended_at TEXT,
  status TEXT NOT NULL,
  raw_terminal_stream TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);)sql"},
    {"table", "session_history_commands",
     R"sql(
CREATE TABLE IF NOT EXISTS session_history_commands (
  session_id TEXT NOT NULL,
  command_index INTEGER NOT NULL,
  work_session_id TEXT,
  command TEXT NOT NULL,
  raw_input TEXT NOT NULL DEFAULT '',
  submitted_command TEXT NOT NULL DEFAULT '',
  normalized_command TEXT NOT NULL DEFAULT '',
  normalization_confidence REAL,
  parser_version TEXT NOT NULL DEFAULT '',
  raw_terminal_output TEXT NOT NULL DEFAULT '',
  timestamp TEXT NOT NULL,
  ended_at TEXT,
  output TEXT NOT NULL DEFAULT '',
  output_bytes INTEGER NOT NULL DEFAULT 0,
  output_truncated INTEGER NOT NULL DEFAULT 0,
  output_lines INTEGER NOT NULL DEFAULT 0,
  has_output INTEGER NOT NULL DEFAULT 0,
  has_error INTEGER NOT NULL DEFAULT 0,
  has_warning INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  PRIMARY KEY (session_id, command_index),
  FOREIGN KEY (session_id) REFERENCES session_history_sessions(id) ON DELETE CASCADE
);)sql"},
    {"table", "work_sessions",
     R"sql(
CREATE TABLE IF NOT EXISTS work_sessions (
  id TEXT PRIMARY KEY,
  session_type TEXT NOT NULL,
  reference TEXT NOT NULL,
  customer TEXT NOT NULL DEFAULT '',
  circuit_service TEXT NOT NULL DEFAULT '',
  product TEXT NOT NULL DEFAULT '',
  objective TEXT NOT NULL DEFAULT '',
  engineer TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL,
  started_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  paused_at TEXT,
  ended_at TEXT,
  active_started_at TEXT,
  active_duration_seconds INTEGER NOT NULL DEFAULT 0,
  archived_at TEXT,
  backend_work_session_id TEXT,
  sync_enabled INTEGER NOT NULL DEFAULT 0,
  cloud_sync_status TEXT NOT NULL DEFAULT 'local',
  last_synced_at TEXT,
  cloud_workspace_id TEXT,
  cloud_workspace_name TEXT,
  last_cloud_trace_record_id TEXT,
  last_cloud_trace_id TEXT,
  last_cloud_trace_sha256 TEXT,
  last_cloud_trace_revision INTEGER,
  last_cloud_trace_emitted_at TEXT,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP
);)sql"},
    {"table", "work_session_links",
     R"sql(
CREATE TABLE IF NOT EXISTS work_session_links (
  work_session_id TEXT NOT NULL,
  device_id TEXT NOT NULL,
  hostname TEXT NOT NULL,
  management_ip TEXT NOT NULL,
  terminal_session_id TEXT NOT NULL DEFAULT '',
  linked_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  unlinked_at TEXT,
  PRIMARY KEY (work_session_id, device_id, terminal_session_id),
  FOREIGN KEY (work_session_id) REFERENCES work_sessions(id) ON DELETE CASCADE
);)sql"},
    {"table", "troubleshooting_contexts",
     R"sql(
CREATE TABLE IF NOT EXISTS troubleshooting_contexts (
  work_session_id TEXT PRIMARY KEY,
  ticket TEXT NOT NULL DEFAULT '',
  problem TEXT NOT NULL DEFAULT '',
  impact TEXT NOT NULL DEFAULT '',
  next_step TEXT NOT NULL DEFAULT '',
  investigation_status TEXT NOT NULL DEFAULT 'Open',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (work_session_id) REFERENCES work_sessions(id) ON DELETE CASCADE
);)sql"},
    {"table", "provisioning_contexts",
     R"sql(
CREATE TABLE IF NOT EXISTS provisioning_contexts (
  work_session_id TEXT PRIMARY KEY,
  customer TEXT NOT NULL DEFAULT '',
  circuit_identifier TEXT NOT NULL DEFAULT '',
  order_reference TEXT NOT NULL DEFAULT '',
  product TEXT NOT NULL DEFAULT '',
  bandwidth TEXT NOT NULL DEFAULT '',
  endpoints TEXT NOT NULL DEFAULT '',
  next_step TEXT NOT NULL DEFAULT '',
  provisioning_status TEXT NOT NULL DEFAULT 'Planned',
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (work_session_id) REFERENCES work_sessions(id) ON DELETE CASCADE
);)sql"},
    {"table", "operational_timeline_events",
     R"sql(
CREATE TABLE IF NOT EXISTS operational_timeline_events (
  id TEXT PRIMARY KEY,
  work_session_id TEXT,
  event_type TEXT NOT NULL,
  device_id TEXT,
  hostname TEXT,
  management_ip TEXT,
  terminal_session_id TEXT,
  session_history_id TEXT,
  command TEXT,
  output TEXT NOT NULL DEFAULT '',
  raw_terminal_output TEXT NOT NULL DEFAULT '',
  output_summary_json TEXT,
  summary TEXT NOT NULL DEFAULT '',
  occurred_at TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (work_session_id) REFERENCES work_sessions(id) ON DELETE SET NULL
);)sql"},
    {"table", "operational_evidence",
     R"sql(
CREATE TABLE IF NOT EXISTS operational_evidence (
  id TEXT PRIMARY KEY,
  work_session_id TEXT NOT NULL,
  device_id TEXT,
  hostname TEXT,
  management_ip TEXT,
  terminal_session_id TEXT,
  session_history_id TEXT,
  command TEXT,
  output_excerpt TEXT NOT NULL,
  note TEXT,
  captured_at TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
  FOREIGN KEY (work_session_id) REFERENCES work_sessions(id) ON DELETE CASCADE
);)sql"},
};

// Indexes of `devices` on host name, address, group and credential.
const SchemaObject kDeviceIndexes[] = {
    {"index", "idx_devices_hostname",
     "CREATE INDEX IF NOT EXISTS idx_devices_hostname ON devices(hostname);"},
    {"index", "idx_devices_management_ip",
     "CREATE INDEX IF NOT EXISTS idx_devices_management_ip ON devices(management_ip);"},
    {"index", "idx_devices_group",
     "CREATE INDEX IF NOT EXISTS idx_devices_group ON devices(device_group);"},
    {"index", "idx_devices_credential",
     "CREATE INDEX IF NOT EXISTS idx_devices_credential ON devices(credential_id);"},
};

// Kept out of the arrays because creating it can fail on stored data: SQLite refuses a unique
// index while two rows share a host name, and IF NOT EXISTS does not suppress that error. Any
// duplicates therefore have to be resolved before this runs. The comparison is SQLite's default
// binary one, so 'R1' and 'R1' clash while 'R1' and 'r1' can both be stored.
const SchemaObject kUniqueHostnameIndex = {
    "index", "ux_devices_hostname",
    "CREATE UNIQUE INDEX IF NOT EXISTS ux_devices_hostname ON devices(hostname);"};

// The indexes of the other tables that the script creates.
const SchemaObject kOtherIndexes[] = {
    {"index", "idx_session_history_started",
     "CREATE INDEX IF NOT EXISTS idx_session_history_started ON session_history_sessions(started_at DESC);"},
    {"index", "idx_session_history_commands_timestamp",
     "CREATE INDEX IF NOT EXISTS idx_session_history_commands_timestamp ON session_history_commands(timestamp DESC);"},
    {"index", "idx_work_sessions_status",
     "CREATE INDEX IF NOT EXISTS idx_work_sessions_status ON work_sessions(status, started_at DESC);"},
    {"index", "idx_work_session_links_device",
     "CREATE INDEX IF NOT EXISTS idx_work_session_links_device ON work_session_links(device_id);"},
    {"index", "idx_troubleshooting_contexts_status",
     "CREATE INDEX IF NOT EXISTS idx_troubleshooting_contexts_status ON troubleshooting_contexts(investigation_status, updated_at DESC);"},
    {"index", "idx_provisioning_contexts_status",
     "CREATE INDEX IF NOT EXISTS idx_provisioning_contexts_status ON provisioning_contexts(provisioning_status, updated_at DESC);"},
    {"index", "idx_timeline_work_session",
     "CREATE INDEX IF NOT EXISTS idx_timeline_work_session ON operational_timeline_events(work_session_id, occurred_at DESC);"},
    {"index", "idx_timeline_occurred_at",
     "CREATE INDEX IF NOT EXISTS idx_timeline_occurred_at ON operational_timeline_events(occurred_at DESC);"},
    {"index", "idx_evidence_work_session",
     "CREATE INDEX IF NOT EXISTS idx_evidence_work_session ON operational_evidence(work_session_id, captured_at DESC);"},
    {"index", "idx_evidence_captured_at",
     "CREATE INDEX IF NOT EXISTS idx_evidence_captured_at ON operational_evidence(captured_at DESC);"},
};

// Partial indexes holding exactly the devices that the connection back-fill repairs.
const SchemaObject kDeviceBackfillIndexes[] = {
    {"index", "idx_devices_protocol_backfill",
     "CREATE INDEX IF NOT EXISTS idx_devices_protocol_backfill ON devices(connection_protocol) "
     "WHERE connection_protocol IS NULL OR TRIM(connection_protocol) = '';"},
    {"index", "idx_devices_port_backfill",
     "CREATE INDEX IF NOT EXISTS idx_devices_port_backfill ON devices(connection_port) "
     "WHERE connection_port IS NULL OR connection_port <= 0;"},
};

// Indexes created after the Work Session status migration.
const SchemaObject kWorkSessionIndexes[] = {
    {"index", "idx_work_sessions_type",
     "CREATE INDEX IF NOT EXISTS idx_work_sessions_type ON work_sessions(session_type, started_at DESC);"},
    {"index", "idx_work_sessions_search",
     "CREATE INDEX IF NOT EXISTS idx_work_sessions_search ON work_sessions(reference, customer, circuit_service);"},
};

// Indexes on the `work_session_id` columns that older history tables lack until upgraded.
const SchemaObject kSessionHistoryIndexes[] = {
    {"index", "idx_session_history_work_session",
     "CREATE INDEX IF NOT EXISTS idx_session_history_work_session ON session_history_sessions(work_session_id);"},
    {"index", "idx_session_history_commands_work_session",
     "CREATE INDEX IF NOT EXISTS idx_session_history_commands_work_session ON session_history_commands(work_session_id);"},
};

// What keeps a long recording's saves and the Session History dialog's reads flat. A save
// that continues a stored recording adds its new stream bytes as a part of their own instead of
// rewriting the recording's whole stream (each part notes the stream's length in bytes up to
// its end). The dialog reads the commands newest first a page at a time through the page index,
// and searches their text through a trigram index kept by the triggers (built once from the
// rows already stored when the index is made). The dialog's totals are kept per recording.
const SchemaObject kSessionHistoryPagingObjects[] = {
    {"table", "session_history_stream_parts",
     R"sql(
CREATE TABLE IF NOT EXISTS session_history_stream_parts (
  session_id TEXT NOT NULL,
  part_index INTEGER NOT NULL,
  stream_bytes INTEGER NOT NULL,
  data TEXT NOT NULL,
  PRIMARY KEY (session_id, part_index),
  FOREIGN KEY (session_id) REFERENCES session_history_sessions(id) ON DELETE CASCADE
);)sql"},
    {"index", "idx_session_history_commands_page",
     "CREATE INDEX IF NOT EXISTS idx_session_history_commands_page ON "
     "session_history_commands(timestamp DESC, session_id DESC, command_index DESC);"},
    {"table", "session_history_command_search",
     "CREATE VIRTUAL TABLE IF NOT EXISTS session_history_command_search USING fts5("
     "command, content='session_history_commands', content_rowid='rowid', tokenize='trigram');"
     "INSERT INTO session_history_command_search(session_history_command_search) "
     "VALUES ('rebuild');"},
    {"trigger", "session_history_command_search_insert",
     "CREATE TRIGGER IF NOT EXISTS session_history_command_search_insert AFTER INSERT ON "
     "session_history_commands BEGIN INSERT INTO session_history_command_search(rowid, command) "
     "VALUES (new.rowid, new.command); END;"},
    {"trigger", "session_history_command_search_delete",
     "CREATE TRIGGER IF NOT EXISTS session_history_command_search_delete AFTER DELETE ON "
     "session_history_commands BEGIN INSERT INTO session_history_command_search("
     "session_history_command_search, rowid, command) VALUES ('delete', old.rowid, old.command); "
     "END;"},
    {"trigger", "session_history_command_search_update",
     "CREATE TRIGGER IF NOT EXISTS session_history_command_search_update AFTER UPDATE OF command "
     "ON session_history_commands WHEN old.command IS NOT new.command BEGIN "
     "INSERT INTO session_history_command_search(session_history_command_search, rowid, command) "
     "VALUES ('delete', old.rowid, old.command); "
     "INSERT INTO session_history_command_search(rowid, command) VALUES (new.rowid, new.command); "
     "END;"},
    // The dialog's totals, kept per recording by the triggers, so that they are read from one
    // row a recording rather than from every command (built once from the stored rows).
    {"table", "session_history_totals",
     R"sql(
CREATE TABLE IF NOT EXISTS session_history_totals (
  session_id TEXT PRIMARY KEY,
  commands INTEGER NOT NULL DEFAULT 0,
  with_output INTEGER NOT NULL DEFAULT 0,
  warnings INTEGER NOT NULL DEFAULT 0,
  errors INTEGER NOT NULL DEFAULT 0,
  truncated INTEGER NOT NULL DEFAULT 0
);
INSERT OR REPLACE INTO session_history_totals
  SELECT session_id, count(*), total(has_output <> 0), total(has_warning <> 0),
         total(has_error <> 0), total(output_truncated <> 0)
  FROM session_history_commands GROUP BY session_id;)sql"},
    {"trigger", "session_history_totals_insert",
     "CREATE TRIGGER IF NOT EXISTS session_history_totals_insert AFTER INSERT ON "
     "session_history_commands BEGIN "
     "INSERT INTO session_history_totals (session_id) VALUES (new.session_id) "
     "ON CONFLICT(session_id) DO NOTHING; "
     "UPDATE session_history_totals SET commands = commands + 1, "
     "with_output = with_output + (new.has_output <> 0), "
     "warnings = warnings + (new.has_warning <> 0), errors = errors + (new.has_error <> 0), "
     "truncated = truncated + (new.output_truncated <> 0) WHERE session_id = new.session_id; "
     "END;"},
    {"trigger", "session_history_totals_delete",
     "CREATE TRIGGER IF NOT EXISTS session_history_totals_delete AFTER DELETE ON "
     "session_history_commands BEGIN "
     "UPDATE session_history_totals SET commands = commands - 1, "
     "with_output = with_output - (old.has_output <> 0), "
     "warnings = warnings - (old.has_warning <> 0), errors = errors - (old.has_error <> 0), "
     "truncated = truncated - (old.output_truncated <> 0) WHERE session_id = old.session_id; "
     "DELETE FROM session_history_totals WHERE session_id = old.session_id AND commands <= 0; "
     "END;"},
    {"trigger", "session_history_totals_update",
     "CREATE TRIGGER IF NOT EXISTS session_history_totals_update AFTER UPDATE OF "
     "has_output, has_warning, has_error, output_truncated ON session_history_commands "
     "WHEN old.session_id = new.session_id BEGIN "
     "UPDATE session_history_totals SET "
     "with_output = with_output + (new.has_output <> 0) - (old.has_output <> 0), "
     "warnings = warnings + (new.has_warning <> 0) - (old.has_warning <> 0), "
     "errors = errors + (new.has_error <> 0) - (old.has_error <> 0), "
     "truncated = truncated + (new.output_truncated <> 0) - (old.output_truncated <> 0) "
     "WHERE session_id = new.session_id; "
     "END;"},
};

// The timeline and evidence lists in the order they show (activity_instant_order.h), so that a
// list of 20 reads 20 entries instead of sorting every matching row.
constexpr auto kTimelineInstantIndexSql =
    "CREATE INDEX IF NOT EXISTS idx_timeline_instant ON operational_timeline_events(" +
    kTimelineInstantOrderSql + ");";
// Leads with the Work Session id, so all events of one session lie together and, within that run,
// already in display order. A query gets the benefit only if it tests `work_session_id` for
// equality and sorts by the same terms as `kTimelineInstantOrderSql`; other sort terms bring the
// sort step back. If that shared text changes, a database that already has an index of this name
// keeps the old order, so such a change also needs the index dropped or renamed.
constexpr auto kTimelineWorkSessionInstantIndexSql =
    "CREATE INDEX IF NOT EXISTS idx_timeline_work_session_instant ON operational_timeline_events("
    "work_session_id, " +
    kTimelineInstantOrderSql + ");";
// The same shape for evidence, built from the evidence table's own order text because its time
// column is `captured_at`, not `occurred_at`. Every evidence row has a Work Session, since the
// column is NOT NULL, so each row belongs to exactly one session's run in this index.
constexpr auto kEvidenceWorkSessionInstantIndexSql =
    "CREATE INDEX IF NOT EXISTS idx_evidence_work_session_instant ON operational_evidence("
    "work_session_id, " +
    kEvidenceInstantOrderSql + ");";

// The timeline has two entries because an index led by `work_session_id` is ordered by time only
// inside one session, and so cannot serve a list across all sessions. The `c_str()` pointers stay
// valid because the joined strings are namespace constants that live as long as the program; a
// string joined inside this initializer would be gone once the initializer ended. Each name is
// written here and again inside its statement, and nothing ties the two together, so rename both.
const SchemaObject kActivityInstantIndexes[] = {
    {"index", "idx_timeline_instant", kTimelineInstantIndexSql.c_str()},
    {"index", "idx_timeline_work_session_instant", kTimelineWorkSessionInstantIndexSql.c_str()},
    {"index", "idx_evidence_work_session_instant", kEvidenceWorkSessionInstantIndexSql.c_str()},
};

// The Work Session list in the order it shows (work_session_list_order.h), so that its first
// page reads a page of the index instead of sorting every Work Session; and the devices in the
// order the inventory lists them, which the index on the group alone left to a sort within
// each group.
constexpr auto kWorkSessionListOrderIndexSql =
    "CREATE INDEX IF NOT EXISTS idx_work_sessions_list_order ON work_sessions(" +
    kWorkSessionListOrderKeySql + ");";

// In the device index the host name settles the order within a group: rows (edge, b), (core, z),
// (core, a) are read back as (core, a), (core, z), (edge, b) with no sort. The query has to order
// by both columns in this sequence. Comparison is binary, so upper-case host names come before
// lower-case ones.
const SchemaObject kListOrderIndexes[] = {
    {"index", "idx_work_sessions_list_order", kWorkSessionListOrderIndexSql.c_str()},
    {"index", "idx_devices_list_order",
     "CREATE INDEX IF NOT EXISTS idx_devices_list_order ON devices(device_group, hostname);"},
};

}  // namespace

// The span takes its length from the array, so a new table needs only a new entry. Parents stand
// before the tables that refer to them: credentials before devices, history sessions before
// commands, and `work_sessions` before its links, contexts, events and evidence. A column added to
// one of these statements appears only where the table is newly created; a database that already
// has the table needs an upgrade step to gain it.
std::span<const SchemaObject> schema_tables() { return kTables; }
// Needs the `devices` table with its group and credential columns in place. The index on
// `credential_id` also serves the foreign key: deleting a credential makes SQLite look for devices
// that still refer to it, and without the index that check reads the whole device table.
std::span<const SchemaObject> schema_device_indexes() { return kDeviceIndexes; }
// Returns one object by reference, not a span, so the caller can order this step and handle its
// failure separately. The reference is to a constant that lasts for the whole program.
const SchemaObject& schema_unique_hostname_index() { return kUniqueHostnameIndex; }
// Where an index has two columns, the first is meant for an equality test and the second gives
// newest first inside it: a query for one `status` walks that status's entries by `started_at`
// without sorting. The time columns are TEXT, so newest first here means the greatest text first.
// The timeline and evidence indexes led by `work_session_id` also let SQLite find the rows it must
// clear or delete when a Work Session is removed.
std::span<const SchemaObject> schema_other_indexes() { return kOtherIndexes; }
// A row is in these indexes only while it needs repair: protocol '  ' trims to '' and is in, 'ssh'
// is out; ports 0 and -1 are in, 22 is out. Once repaired it drops out, so on a repaired database
// looking for work reads an empty index. SQLite uses a partial index only when the query's own
// condition implies the index's, so the back-fill has to keep the same conditions as these WHERE
// clauses. The NULL tests matter only for tables whose columns were made without NOT NULL.
std::span<const SchemaObject> schema_device_backfill_indexes() { return kDeviceBackfillIndexes; }
// The type index answers one `session_type` newest first. The search index can be seeked only from
// its leading column, `reference`; a condition on `customer` or `circuit_service` alone can at
// best scan it, which is still narrower than reading whole Work Session rows.
std::span<const SchemaObject> schema_work_session_indexes() { return kWorkSessionIndexes; }
// Run these only after both history tables have `work_session_id`: IF NOT EXISTS covers an index
// that is already there, not a column that is absent, and the statement would fail. The column is
// nullable and has no foreign key, so a lookup may return recordings whose Work Session has since
// been deleted.
std::span<const SchemaObject> schema_session_history_indexes() { return kSessionHistoryIndexes; }
// On a database that already holds activity, creating these reads and sorts every timeline and
// evidence row once; after that each insert keeps them up to date. Both tables must exist first.
std::span<const SchemaObject> schema_activity_instant_indexes() { return kActivityInstantIndexes; }
// Run the entries in order and in one transaction: each build step counts the rows present at that
// moment and the triggers take over from there, so a command written in between would be missed.
// The search table and totals entries hold two statements each, so the whole text must be
// executed, not just its first statement. IF NOT EXISTS does not cover the second one, so running
// the entry again repeats the full build. The search index keeps no copy of the text, which is why
// its triggers pass the old command to remove it. Trigram search needs at least three characters.
std::span<const SchemaObject> schema_session_history_paging_objects() {
  // Totals traced for one recording: a command with `has_error` 1 gives commands 1, errors 1; a
  // second with 0 gives 2 and 1; setting its flag adds 1 - 0, giving errors 2. Deleting both
  // brings commands to 0 and removes the row. The `<> 0` test counts any non-zero flag as one.
  // Deleting a recording cascades to its commands and fires the same triggers, so its totals go
  // too. A REPLACE that displaces a command fires the delete triggers only with
  // `recursive_triggers` on; UPDATE or an upsert keeps the counts right regardless.
  return kSessionHistoryPagingObjects;
}
// Both tables must already have the columns named here, including those used by
// `kWorkSessionListOrderKeySql`. The Work Session query has to sort by that same shared text, or
// SQLite falls back to sorting every row.
std::span<const SchemaObject> schema_list_order_indexes() { return kListOrderIndexes; }

}  // namespace halvion
