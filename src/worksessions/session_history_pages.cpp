/*
 * Reads stored commands page by page, fetches one whole, and deletes one, with its recording when
 * that was the last. A page query becomes a search kind and an SQL text assembled from fixed
 * clauses; user text reaches the statement only as bound parameters. The clauses share one
 * parameter numbering, ?1 to ?6, so the page and the totals of a search can reuse them. Reads of
 * one page run in a single transaction, and the delete runs in a write transaction of its own.
 */
#include "worksessions/session_history_pages.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/unicode_text.h"
#include "records/json/json_writer.h"
#include "store/db_error.h"
#include "store/inventory_database.h"
#include "store/row_query.h"
#include "store/session_history_rows.h"
#include "store/sql_transaction.h"
#include "worksessions/recording_holds.h"

namespace halvion {
namespace {

// The 17 command columns (raw output left out, output cut), then the command's place and what
// the dialog shows of its recording.
const std::string kPageColumnsSql =
    std::string(kSessionHistoryCommandColumnsBeforeOutputSql.c_str()) +
    "'' AS raw_terminal_output, timestamp, ended_at, substr(output, 1, " +
    std::to_string(kSessionHistoryPageOutputChars) +
    ") AS output, output_bytes, output_truncated, output_lines, has_output, has_error, "
    "has_warning, session_id, command_index, "
    "(SELECT s.device_id FROM session_history_sessions s "
    "WHERE s.id = session_history_commands.session_id), "
    "(SELECT s.hostname FROM session_history_sessions s "
    "WHERE s.id = session_history_commands.session_id), "
    "(SELECT s.management_ip FROM session_history_sessions s "
    "WHERE s.id = session_history_commands.session_id), "
    "(SELECT s.work_session_id FROM session_history_sessions s "
    "WHERE s.id = session_history_commands.session_id), "
    "length(output) <= " + std::to_string(kSessionHistoryPageOutputChars);

// ?1: the recordings left out, as a JSON list of ids.
constexpr char kNotExcludedSql[] = "session_id NOT IN (SELECT value FROM json_each(?1))";
// ?2 .. ?4: the cursor.
constexpr char kAfterCursorSql[] = " AND (timestamp, session_id, command_index) < (?2, ?3, ?4)";
// ?5: the search as a phrase of the text index, or as a LIKE pattern.
constexpr char kIndexedSearchSql[] =
    " AND rowid IN (SELECT rowid FROM session_history_command_search "
    "WHERE session_history_command_search MATCH ?5)";
// ESCAPE is what gives the backslashes added by search_of their meaning; SQLite's LIKE has no
// escape character by default.
constexpr char kShortSearchSql[] = " AND command LIKE ?5 ESCAPE '\\'";
// The three keys, all descending, must stay the same as in kAfterCursorSql. If the order and the
// cursor comparison differed, pages would skip or repeat commands.
constexpr char kPageOrderSql[] =
    " ORDER BY timestamp DESC, session_id DESC, command_index DESC LIMIT ?6";

// Sums the rows kept per recording instead of visiting commands. total() gives 0.0 over no rows,
// where sum() would give NULL, and the cast makes it an integer for column_int64.
constexpr char kStoredTotalsSql[] =
    "SELECT CAST(total(commands) AS INTEGER), CAST(total(with_output) AS INTEGER), "
    "CAST(total(warnings) AS INTEGER), CAST(total(errors) AS INTEGER), "
    "CAST(total(truncated) AS INTEGER) FROM session_history_totals WHERE session_id NOT IN (SELECT value FROM json_each(?1))";
// Ends at WHERE for the caller to complete. The columns come in the same order as in
// kStoredTotalsSql, as map_totals reads both by position.
constexpr char kMatchingTotalsSql[] =
    "SELECT count(*), CAST(total(has_output <> 0) AS INTEGER), "
    "CAST(total(has_warning <> 0) AS INTEGER), CAST(total(has_error <> 0) AS INTEGER), "
    "CAST(total(output_truncated <> 0) AS INTEGER) FROM session_history_commands WHERE ";
constexpr char kHasRecordingsSql[] = "SELECT EXISTS (SELECT 1 FROM session_history_sessions)";

// Unlike the page columns, this selects the full column list, so the output comes uncut and the
// raw output is included.
const std::string kCommandSql = "SELECT " + std::string(kSessionHistoryCommandColumnsSql.c_str()) +
                                " FROM session_history_commands WHERE session_id = ?1 AND "
                                "command_index = ?2";

enum class SearchKind { none, indexed, short_text };

struct Search {
  SearchKind kind = SearchKind::none;
  std::string param;  // ?5
};

// Counts the bytes that do not continue a UTF-8 character (those not of the form 10xxxxxx). "é" is
// C3 A9: C3 counts, A9 does not, which makes one.
std::size_t code_points(std::string_view text) {
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The text index finds substrings of three characters or more, given as one quoted phrase
// (the engine's own syntax never reaches it); a shorter text is a LIKE pattern with its own
// wildcards escaped.
Search search_of(std::string_view raw) {
  const std::string_view text = trim_unicode_whitespace(raw);
  if (text.empty()) return {};
  std::string param;
  // Counted in characters, not bytes: "éé" has four bytes but only two characters, so it must take
  // the LIKE path.
  if (code_points(text) >= 3) {
    param = "\"";
    // A quote inside a quoted phrase is written twice, so a"bc becomes "a""bc" and cannot end the
    // phrase early.
    for (char c : text) param += c == '"' ? std::string("\"\"") : std::string(1, c);
    return {SearchKind::indexed, param + "\""};
  }
  param = "%";
  // For example, %_ becomes %\%\_% and matches those two characters literally anywhere in the
  // command.
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') param += '\\';
    param += c;
  }
  return {SearchKind::short_text, param + "%"};
}

// Each non-empty clause starts with " AND", so it must follow a condition; kNotExcludedSql takes
// that place in both statements.
std::string search_clause(const Search& search) {
  switch (search.kind) {
    case SearchKind::indexed: return kIndexedSearchSql;
    case SearchKind::short_text: return kShortSearchSql;
    case SearchKind::none: break;
  }
  return "";
}

// Ids are trimmed and escaped into one bound value, so the SQL text does not change with their
// number. No ids gives "[]", and NOT IN over an empty set keeps every row.
std::string json_list(const std::vector<std::string>& ids) {
  std::string out = "[";
  for (const std::string& id : ids) {
    if (out.size() > 1) out += ',';
    append_json_string(out, trim_unicode_whitespace(id));
  }
  return out + "]";
}

// Reads by position: the command mapper takes the leading 17 columns (0 to 16), then 17 to 23
// follow the tail of kPageColumnsSql. A column added or moved there must be matched here.
Result<SessionHistoryPageEntry> map_page_entry(const SqliteStatement& row) {
  SessionHistoryPageEntry entry;
  ASSIGN_OR_RETURN(entry.command, map_session_history_command_row(row));
  ASSIGN_OR_RETURN(entry.session_history_id, row.column_text(17));
  ASSIGN_OR_RETURN(entry.command_index, row.column_int64(18));
  ASSIGN_OR_RETURN(entry.device_id, row.column_text(19));
  ASSIGN_OR_RETURN(entry.hostname, row.column_text(20));
  ASSIGN_OR_RETURN(entry.management_ip, row.column_text(21));
  ASSIGN_OR_RETURN(entry.recording_work_session_id, row.column_optional_text(22));
  ASSIGN_OR_RETURN(entry.output_complete, row.column_flag(23));
  return entry;
}

Result<SessionHistoryTotals> map_totals(const SqliteStatement& row) {
  SessionHistoryTotals totals;
  // The order of these pointers is the column order of both totals statements. Negative values are
  // raised to 0 below, since casting -1 to unsigned would give a huge count.
  std::uint64_t* fields[] = {&totals.commands, &totals.with_output, &totals.warnings,
                             &totals.errors, &totals.truncated};
  for (int i = 0; i < 5; ++i) {
    ASSIGN_OR_RETURN(const std::int64_t value, row.column_int64(i));
    *fields[i] = static_cast<std::uint64_t>(std::max<std::int64_t>(value, 0));
  }
  return totals;
}

std::string page_statement(const SessionHistoryPageQuery& query, const Search& search) {
  return "SELECT " + kPageColumnsSql + " FROM session_history_commands WHERE " +
         kNotExcludedSql + (query.after ? kAfterCursorSql : "") + search_clause(search) +
         kPageOrderSql;
}

// The caller must hold a transaction around this, as a first page takes three separate SELECTs
// that have to agree.
Result<SessionHistoryPage> read_page(SqliteConnection& connection,
                                     const SessionHistoryPageQuery& query) {
  const Search search = search_of(query.search);
  const std::string excluded = json_list(query.exclude_session_history_ids);
  // No limit gives 50, 0 gives 1 and 9999 gives 500. The wider type leaves room for the `limit +
  // 1` bound below.
  const std::int64_t limit = std::clamp<std::uint32_t>(
      query.limit.value_or(kSessionHistoryPageSize), 1, kSessionHistoryPageSizeLimit);
  // Six values are bound whether or not there is a cursor. Without one the statement has no ?2 to
  // ?4, so these defaults have no effect.
  const SessionHistoryPageCursor after = query.after.value_or(SessionHistoryPageCursor{});
  const std::string sql = page_statement(query, search);
  SessionHistoryPage page;
  // One more than asked tells whether a page follows.
  ASSIGN_OR_RETURN(page.entries,
                   collect_rows_sql(connection, sql,
                                    {excluded, after.timestamp, after.session_history_id,
                                     after.command_index, search.param, limit + 1},
                                    map_page_entry));
  // With a limit of 3, four rows are asked for. If four come, the fourth is dropped and the cursor
  // names the third, so the next page starts at the dropped one; three or fewer mean no next page.
  if (static_cast<std::int64_t>(page.entries.size()) > limit) {
    page.entries.resize(static_cast<std::size_t>(limit));
    const SessionHistoryPageEntry& last = page.entries.back();
    page.next = SessionHistoryPageCursor{last.command.timestamp, last.session_history_id,
                                         last.command_index};
  }
  if (query.after) return page;
  if (search.kind == SearchKind::none) {
    ASSIGN_OR_RETURN(page.totals,
                     query_one_row_sql(connection, kStoredTotalsSql, {excluded}, map_totals));
  } else {
    // The search's clauses number their parameters as the page does.
    const std::string totals_sql =
        std::string(kMatchingTotalsSql) + kNotExcludedSql + search_clause(search);
    // ?5 is the highest number used, so SQLite counts five parameters; the nulls fill the unused
    // cursor places and keep the search in the fifth.
    ASSIGN_OR_RETURN(page.totals,
                     query_one_row_sql(connection, totals_sql,
                                       {excluded, nullptr, nullptr, nullptr, search.param},
                                       map_totals));
  }
  // Ignores both the search and the exclusions, so an empty page can be told apart from an empty
  // store.
  ASSIGN_OR_RETURN(page.has_recordings,
                   query_one_row_sql(connection, kHasRecordingsSql, {},
                                     [](SqliteStatement& row) { return row.column_flag(0); }));
  return page;
}

}  // namespace

std::string session_history_page_statement(const SessionHistoryPageQuery& query) {
  return page_statement(query, search_of(query.search));
}

Result<SessionHistoryPage> session_history_page(const SessionHistoryPageQuery& query,
                                                const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // The page and its totals from one snapshot.
  ASSIGN_OR_RETURN(SqlTransaction snapshot,
                   with_inventory_db_error(
                       SqlTransaction::begin(connection, TransactionMode::deferred)));
  // A deferred transaction takes its snapshot at its first read, which happens in here; the later
  // reads then see the same state even if another connection writes in between.
  ASSIGN_OR_RETURN(SessionHistoryPage page, with_inventory_db_error(read_page(connection, query)));
  RETURN_IF_ERROR(with_inventory_db_error(snapshot.commit()));
  return page;
}

Result<SessionHistoryCommandRecord> session_history_command_get(
    const std::string& session_history_id, std::int64_t command_index,
    const ApplicationHandle& app) {
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // A missing row arrives as an empty optional, which keeps "not found" apart from a database
  // error.
  ASSIGN_OR_RETURN(std::optional<SessionHistoryCommandRecord> command,
                   with_inventory_db_error(optional_row(query_one_row_sql(
                       connection, kCommandSql,
                       {trim_unicode_whitespace(session_history_id), command_index},
                       map_session_history_command_row))));
  if (!command) return make_error("Session History not found.");
  return std::move(*command);
}

Result<std::uint64_t> session_history_command_delete(const std::string& session_history_id,
                                            std::int64_t command_index,
                                            const ApplicationHandle& app) {
  const std::string_view id = trim_unicode_whitespace(session_history_id);
  ASSIGN_OR_RETURN(SqliteConnection connection, open_inventory_database(app.paths()));
  // Immediate takes the write lock at the start, so no other writer can add or remove commands
  // between the two deletes.
  ASSIGN_OR_RETURN(SqlTransaction transaction,
                   with_inventory_db_error(
                       SqlTransaction::begin(connection, TransactionMode::immediate)));
  // The remaining commands keep their numbers, so a command_index held by a caller or a cursor
  // still names the same command.
  ASSIGN_OR_RETURN(const std::int64_t deleted,
                   with_inventory_db_error(execute_sql(
                       connection,
                       "DELETE FROM session_history_commands WHERE session_id = ?1 AND "
                       "command_index = ?2",
                       {id, command_index})));
  if (deleted == 0) return make_error("Session History not found.");
  // Removes the recording only if the delete above took its last command. With commands 0 and 1
  // stored, deleting 1 changes no row here; deleting 0 afterwards removes the recording.
  ASSIGN_OR_RETURN(const std::int64_t recording_gone,
                   with_inventory_db_error(execute_sql(
                       connection,
                       "DELETE FROM session_history_sessions WHERE id = ?1 AND NOT EXISTS "
                       "(SELECT 1 FROM session_history_commands WHERE session_id = ?1)",
                       {id})));
  RETURN_IF_ERROR(with_inventory_db_error(transaction.commit()));
  if (recording_gone == 0) return std::uint64_t{0};
  // Done only after the commit, so a failed commit leaves the recording's hold as it was. If the
  // data directory cannot be found, this step is skipped and the answer is still 1, as the rows
  // are already gone.
  if (auto data_dir = app.paths().app_data_dir(); data_dir.ok()) release_recording(*data_dir, id);
  return std::uint64_t{1};
}

// The command and argument names are what callers send, and the arguments are listed in the order
// of each function's parameters.
void add_session_history_page_command_rows(CommandRows& rows) {
  rows.push_back(sync_command("session_history_page", session_history_page,
                              arg<SessionHistoryPageQuery>("query"), app_param));
  rows.push_back(sync_command("session_history_command_get", session_history_command_get,
                              arg<std::string>("sessionHistoryId"),
                              arg<std::int64_t>("commandIndex"), app_param));
  rows.push_back(sync_command("session_history_command_delete", session_history_command_delete,
                              arg<std::string>("sessionHistoryId"),
                              arg<std::int64_t>("commandIndex"), app_param));
}

}  // namespace halvion
