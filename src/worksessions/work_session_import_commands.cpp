/*
 * Turns the text of an export package into a new Work Session and its rows. The text is parsed and
 * checked before the database is touched; the status, the new id and the stamp are then settled
 * under the write lock. Maps from old to new recording and terminal ids are built before the first
 * insert, because links, recordings, events and evidence must agree on them. An ImportTarget
 * carries all this through the insert steps, and an error in any step returns before the commit,
 * so the rows already written are rolled back.
 */
#include "worksessions/work_session_import_commands.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/unicode_text.h"
#include "records/work_session_export.h"
#include "store/active_duration_sql.h"
#include "store/db_error.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/sql_transaction.h"
#include "worksessions/activity_inserts.h"
#include "worksessions/activity_texts.h"
#include "worksessions/context_forms.h"
#include "worksessions/context_statuses.h"
#include "worksessions/import_row_ids.h"
#include "worksessions/row_id.h"
#include "worksessions/session_history_import.h"
#include "worksessions/timeline_event_type.h"
#include "worksessions/work_session_store.h"
#include "worksessions/work_session_vocabulary.h"

namespace halvion {
namespace {

// An imported Work Session that is stored Active starts a new running span at the import:
// the package's activeDurationSeconds already holds the time up to the export, so the span
// must not be counted again from the original start (which the database open would
// otherwise fill into an empty span start).
constexpr char kInsertWorkSessionSql[] =
    "INSERT INTO work_sessions (id, session_type, reference, customer, circuit_service, "
    "product, objective, engineer, status, started_at, paused_at, ended_at, "
    "active_duration_seconds, archived_at, active_started_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
    "CASE WHEN ?9 = 'Active' THEN CURRENT_TIMESTAMP END)";

// The limit leaves room for the longest span between two SQLite dates, from -4713-11-24 12:00:00
// to 9999-12-31 23:59:59: 9223371572585715008 + 464269060799 = 9223372036854775807, the largest
// signed 64-bit integer.
const std::string kImportedActiveDurationOutOfRange =
    "Imported Work Session active duration must be between 0 and " +
    std::to_string(kMaxCountedActiveSeconds) + " seconds.";

constexpr char kInsertLinkSql[] =
    "INSERT INTO work_session_links (work_session_id, device_id, hostname, management_ip, "
    "terminal_session_id, linked_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

// The package with the Work Session's type and status in their stored forms.
struct CheckedPackage {
  WorkSessionExportPackage package;
  std::string session_type;
  std::string status;
};

// Touches no database, so a refusal here costs no lock. The normalized type and status are kept
// beside the package, which itself stays as parsed; later steps must take these two from here and
// not from the record. For example, " investigation " becomes "Investigation" and "Cancelled"
// becomes "Archived".
Result<CheckedPackage> read_checked_package(std::string_view package_json) {
  Result<WorkSessionExportPackage> parsed = parse_work_session_export_package_json(package_json);
  if (!parsed.ok()) return make_error("Invalid Work Session export JSON: " + parsed.error());
  CheckedPackage checked{std::move(parsed).value(), "", ""};
  if (checked.package.schema_version != kWorkSessionExportSchemaVersion) {
    return make_error("Unsupported Work Session export schema version.");
  }
  const WorkSessionRecord& session = checked.package.work_session;
  ASSIGN_OR_RETURN(checked.session_type, normalize_work_session_type(session.session_type));
  ASSIGN_OR_RETURN(checked.status, normalize_work_session_status(session.status));
  // Only tested here; the trimming is repeated where the reference is stored and where the new id
  // is made from it. Unicode blanks count, so an ideographic space followed by a tab is refused.
  if (trim_unicode_whitespace(session.reference).empty()) {
    return make_error("Imported Work Session reference is required.");
  }
  // Past this the running span of an Active Work Session could no longer be added to it.
  if (session.active_duration_seconds < 0 ||
      session.active_duration_seconds > kMaxCountedActiveSeconds) {
    return make_error(kImportedActiveDurationOutOfRange);
  }
  return checked;
}

// Everything the rows of one import are written from.
struct ImportTarget {
  SqliteConnection& connection;
  // A reference into the checked package, which must outlive the target.
  const WorkSessionExportPackage& package;
  std::string work_session_id;  // the new one
  // The import's clock reading as decimal text, shared by the new row ids so that they can be told
  // from those of another import.
  std::string stamp;
  // Old recording id to new one; terminal_ids does the same for the links' terminal sessions.
  ImportedIdMap history_ids;
  ImportedIdMap terminal_ids;
};

// The status is passed apart from the checked package because the caller may have changed Active
// to Paused. It is bound as ?9, which also decides whether a running span starts, so using
// checked.status here would start one on a Paused Work Session. The cloud columns are not named in
// the insert and keep their defaults, which makes the copy local.
Status insert_work_session(const ImportTarget& target, const CheckedPackage& checked,
                           std::string_view status) {
  const WorkSessionRecord& session = target.package.work_session;
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      target.connection, kInsertWorkSessionSql,
      {target.work_session_id, checked.session_type, trim_unicode_whitespace(session.reference),
       trim_unicode_whitespace(session.customer), trim_unicode_whitespace(session.circuit_service),
       trim_unicode_whitespace(session.product), trim_unicode_whitespace(session.objective),
       trim_unicode_whitespace(session.engineer), status,
       trim_unicode_whitespace(session.started_at), text_or_null(session.paused_at),
       text_or_null(session.ended_at), session.active_duration_seconds,
       text_or_null(session.archived_at)})));
  return ok_status();
}

// Every link gets a new terminal session id; links that shared one share the new one.
Status insert_links(const ImportTarget& target) {
  // Prepared once and bound anew for each link.
  ASSIGN_OR_RETURN(SqliteStatement insert,
                   with_inventory_db_error(target.connection.prepare(kInsertLinkSql)));
  const std::vector<WorkSessionLinkedDevice>& links = target.package.work_session.linked_devices;
  for (std::size_t index = 0; index < links.size(); ++index) {
    const WorkSessionLinkedDevice& link = links[index];
    // The id from the link's own position stands when it names no terminal session or the map has
    // no entry. In the map the later link wins: with "t-x" on links 2 and 4, both get the id
    // ending in -4, and no link gets the one ending in -2.
    std::string terminal = import_row_id(kImportedTerminalPrefix, target.stamp, index + 1);
    if (link.terminal_session_id) {
      if (const auto mapped = target.terminal_ids.find(*link.terminal_session_id);
          mapped != target.terminal_ids.end()) {
        terminal = mapped->second;
      }
    }
    RETURN_IF_ERROR(with_inventory_db_error(execute_statement(
        insert,
        {target.work_session_id, trim_unicode_whitespace(link.device_id),
         trim_unicode_whitespace(link.hostname), trim_unicode_whitespace(link.management_ip),
         terminal, trim_unicode_whitespace(link.linked_at)})));
  }
  return ok_status();
}

// Each form is copied because the package is const, then given its stored status and the new
// owner. A form the package lacks writes no row.
Status insert_contexts(const ImportTarget& target) {
  if (target.package.troubleshooting_context) {
    TroubleshootingContextRecord form = *target.package.troubleshooting_context;
    // An unknown status stops the import here, after the Work Session and its links are written,
    // and relies on the rollback to remove them.
    ASSIGN_OR_RETURN(form.investigation_status,
                     normalize_investigation_status(form.investigation_status));
    // Without this the upsert would go to the exported id, and could overwrite the form of the
    // original if that Work Session is still here.
    form.work_session_id = target.work_session_id;
    RETURN_IF_ERROR(upsert_troubleshooting_context(target.connection, form));
  }
  if (target.package.provisioning_context) {
    ProvisioningContextRecord form = *target.package.provisioning_context;
    ASSIGN_OR_RETURN(form.provisioning_status,
                     normalize_provisioning_status(form.provisioning_status));
    // The package's id is replaced here for the same reason as in the form above.
    form.work_session_id = target.work_session_id;
    RETURN_IF_ERROR(upsert_provisioning_context(target.connection, form));
  }
  return ok_status();
}

// Answers the number of commands stored over all recordings.
Result<std::uint64_t> insert_recordings(const ImportTarget& target) {
  std::uint64_t commands = 0;
  for (const SessionHistoryRecord& recording : target.package.session_history) {
    // Two recordings with the same old id share one new id; the second insert then breaks the
    // unique key and the whole import is undone.
    const std::string& new_id = target.history_ids.find(recording.id)->second;
    // Both the old and the new Work Session id are needed: only a recording or command that
    // belonged to the exported Work Session is moved to the new one. A recording of another Work
    // Session is stored without an owner, though its commands may still be moved.
    ASSIGN_OR_RETURN(
        const std::uint64_t stored,
        session_history_insert_imported(target.connection, recording, new_id,
                                        target.package.work_session.id, target.work_session_id));
    // Added up from what was stored and not from the list sizes, since blank commands are skipped.
    commands += stored;
  }
  return commands;
}

// The terminal session and the recording an event or a piece of evidence names, in their
// imported forms.
struct ImportedActivityLinks {
  std::optional<std::string> terminal_session_id;
  std::optional<std::string> session_history_id;
};

// A terminal session not among the links keeps its id; a recording not in the package is
// dropped, as no row here would answer to its id.
ImportedActivityLinks remap_activity_links(const ImportTarget& target,
                                           const std::optional<std::string>& terminal_session_id,
                                           const std::optional<std::string>& session_history_id) {
  // The lookup trims the id first, so " wst-1 " finds the entry for "wst-1". An unknown
  // "elsewhere" falls back to the text as given, while an unknown recording "history-9" ends as no
  // value.
  std::optional<std::string> terminal =
      remap_imported_row_id(terminal_session_id, target.terminal_ids);
  return {terminal ? std::move(terminal) : terminal_session_id,
          remap_imported_row_id(session_history_id, target.history_ids)};
}

Status insert_events(const ImportTarget& target) {
  ASSIGN_OR_RETURN(SqliteStatement insert,
                   with_inventory_db_error(target.connection.prepare(kInsertTimelineEventSql)));
  const std::vector<OperationalTimelineEventRecord>& events = target.package.timeline_events;
  for (std::size_t index = 0; index < events.size(); ++index) {
    const OperationalTimelineEventRecord& event = events[index];
    // An unknown type fails the import even on the last event; no event is skipped.
    ASSIGN_OR_RETURN(const std::string event_type, normalize_timeline_event_type(event.event_type));
    // Positions count from 1, so the first event gets an id ending in -1.
    const std::string id = import_row_id(kImportedTimelinePrefix, target.stamp, index + 1);
    const ImportedActivityLinks links =
        remap_activity_links(target, event.terminal_session_id, event.session_history_id);
    // The summary is stored as JSON text. Without one the optional stays empty, so the column gets
    // NULL and not an empty text.
    std::optional<std::string> summary_json;
    if (event.output_summary) {
      summary_json.emplace();
      serialize_session_command_output_summary(*event.output_summary, *summary_json);
    }
    // The output and the raw terminal output are bound untrimmed, since their blanks and line
    // breaks are part of what was recorded.
    RETURN_IF_ERROR(with_inventory_db_error(execute_statement(
        insert, {id, target.work_session_id, event_type, text_or_null(event.device_id),
                 text_or_null(event.hostname), text_or_null(event.management_ip),
                 text_or_null(links.terminal_session_id), text_or_null(links.session_history_id),
                 text_or_null(event.command), event.output, event.raw_terminal_output,
                 text_or_null(summary_json), trim_unicode_whitespace(event.summary),
                 trim_unicode_whitespace(event.occurred_at)})));
  }
  return ok_status();
}

// Answers the number stored: a blank excerpt is skipped, though it keeps its place in the ids.
Result<std::uint64_t> insert_evidence(const ImportTarget& target) {
  ASSIGN_OR_RETURN(SqliteStatement insert,
                   with_inventory_db_error(target.connection.prepare(kInsertEvidenceSql)));
  const std::vector<OperationalEvidenceRecord>& evidence = target.package.evidence;
  std::uint64_t stored = 0;
  for (std::size_t index = 0; index < evidence.size(); ++index) {
    const OperationalEvidenceRecord& item = evidence[index];
    // Trimming serves only this test: "  kept  " is stored with its blanks. When the first of
    // three excerpts is blank, the other two get ids ending in -2 and -3, and the answer is 2.
    if (trim_unicode_whitespace(item.output_excerpt).empty()) continue;
    const std::string id = import_row_id(kImportedEvidencePrefix, target.stamp, index + 1);
    const ImportedActivityLinks links =
        remap_activity_links(target, item.terminal_session_id, item.session_history_id);
    RETURN_IF_ERROR(with_inventory_db_error(execute_statement(
        insert,
        {id, target.work_session_id, text_or_null(item.device_id), text_or_null(item.hostname),
         text_or_null(item.management_ip), text_or_null(links.terminal_session_id),
         text_or_null(links.session_history_id), text_or_null(item.command), item.output_excerpt,
         text_or_null(item.note), trim_unicode_whitespace(item.captured_at)})));
    ++stored;
  }
  return stored;
}

}  // namespace

Result<WorkSessionImportResult> work_session_import(const std::string& package_json,
                                                    const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  return work_session_import_package(connection, package_json);
}

Result<WorkSessionImportResult> work_session_import_package(SqliteConnection& connection,
                                                            std::string_view package_json) {
  // Parsed before the transaction begins, so a large or refused package does not hold the write
  // lock.
  ASSIGN_OR_RETURN(const CheckedPackage checked, read_checked_package(package_json));
  const WorkSessionExportPackage& package = checked.package;

  // The write lock comes before the Active lookup and the id choice, so that no other
  // command can make a second Work Session Active or take the id before the rows are in.
  ASSIGN_OR_RETURN(SqlTransaction transaction, with_inventory_db_error(SqlTransaction::begin(
                                                   connection, TransactionMode::immediate)));
  std::string status = checked.status;
  if (status == kStatusActive) {
    // Looked up only for an Active package, as other statuses cannot make a second Active Work
    // Session.
    ASSIGN_OR_RETURN(const std::optional<std::string> active,
                     work_session_find_active_id(connection));
    // The pause time is not filled in: the package's own pausedAt is stored, which may be none.
    if (active) status = kStatusPaused;
  }
  // A taken id gets a suffix: importing INC-42 beside ws-inc-42 gives ws-inc-42-2, and once more
  // gives ws-inc-42-3.
  ASSIGN_OR_RETURN(std::string id,
                   work_session_generate_id(
                       connection, trim_unicode_whitespace(package.work_session.reference)));
  // Read once, so that the links, recordings, events and evidence of one import carry the same
  // stamp.
  ASSIGN_OR_RETURN(const std::int64_t stamp,
                   nanoseconds_since_1970(std::chrono::system_clock::now()));
  // The maps start empty because building them needs the stamp already held in the target.
  ImportTarget target{connection, package, std::move(id), std::to_string(stamp), {}, {}};
  target.history_ids = build_history_id_map(package.session_history, target.stamp);
  target.terminal_ids = build_terminal_id_map(package.work_session.linked_devices, target.stamp);

  WorkSessionImportResult result;
  // The Work Session goes in first, as the other rows carry its id; recordings come before the
  // events and evidence that name them.
  RETURN_IF_ERROR(insert_work_session(target, checked, status));
  RETURN_IF_ERROR(insert_links(target));
  RETURN_IF_ERROR(insert_contexts(target));
  ASSIGN_OR_RETURN(result.counts.commands, insert_recordings(target));
  RETURN_IF_ERROR(insert_events(target));
  ASSIGN_OR_RETURN(result.counts.evidence, insert_evidence(target));
  // Loading comes before the commit, so the new row is read on the same connection while it can
  // still be rolled back.
  ASSIGN_OR_RETURN(result.work_session,
                   work_session_load_then_commit(connection, transaction, target.work_session_id));

  // List sizes serve as counts here because the link, event and recording loops pass over no
  // entry: each is handed to an insert or the import fails. Evidence and commands can be skipped,
  // so theirs come from the insert steps.
  result.counts.linked_devices = package.work_session.linked_devices.size();
  result.counts.timeline_events = package.timeline_events.size();
  result.counts.session_history = package.session_history.size();
  return result;
}

CommandRows work_session_import_command_rows() {
  CommandRows rows;
  // "packageJson" is the key under which callers send the package text, so renaming it breaks
  // them.
  rows.push_back(sync_command("work_session_import", work_session_import,
                              arg<std::string>("packageJson"), app_param));
  return rows;
}

}  // namespace halvion
