#include "worksessions/work_session_list_query.h"

#include <algorithm>
#include <optional>
#include <string>

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "store/row_query.h"
#include "store/sql_transaction.h"
#include "store/work_session_companion_rows.h"
#include "store/work_session_rows.h"
#include "worksessions/enumerated_text.h"
#include "worksessions/work_session_vocabulary.h"

namespace halvion {
namespace {

const std::string kWorkSessionsInListOrderSql = std::string("SELECT ") + kWorkSessionColumnsSql +
                                                " FROM work_sessions" + kWorkSessionListOrderSql.c_str();

struct ListFilter {
  std::optional<std::string> status;
  std::optional<std::string> session_type;
  std::optional<std::string> needle;
};

bool means_no_filter(std::string_view trimmed) {
  return trimmed.empty() || fold_ascii_letters(trimmed) == "all";
}

Result<std::optional<std::string>> read_filter(
    const std::optional<std::string>& given,
    Result<std::string> (*normalize)(std::string_view)) {
  if (!given) return std::optional<std::string>();
  const std::string_view trimmed = trim_unicode_whitespace(*given);
  if (means_no_filter(trimmed)) return std::optional<std::string>();
  ASSIGN_OR_RETURN(std::string wanted, normalize(trimmed));
  return std::optional<std::string>(std::move(wanted));
}

Result<ListFilter> read_list_filter(const WorkSessionListRequest& request) {
  ListFilter filter;
  if (request.query) {
    const std::string_view trimmed = trim_unicode_whitespace(*request.query);
    if (!trimmed.empty()) filter.needle = fold_ascii_letters(trimmed);
  }
  ASSIGN_OR_RETURN(filter.status, read_filter(request.status, normalize_work_session_status));
  ASSIGN_OR_RETURN(filter.session_type,
                   read_filter(request.session_type, normalize_work_session_type));
  return filter;
}

void append_folded(std::string& out, std::string_view text) {
  for (const char c : text) out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Decides on the row where the statement stands, already checked (check_work_session_row),
// from its status (8), type (1), reference (2), customer (3), circuit or service (4) and
// objective (6). `haystack` is scratch space, reused from one row to the next.
Result<bool> keeps(const ListFilter& filter, const SqliteStatement& row, std::string& haystack) {
  ASSIGN_OR_RETURN(const std::string_view status, row.column_text_view(8));
  if (filter.status && status != *filter.status) return false;
  ASSIGN_OR_RETURN(const std::string_view session_type, row.column_text_view(1));
  if (filter.session_type && session_type != *filter.session_type) return false;
  if (!filter.needle) return true;
  haystack.clear();
  for (const int column : {2, 3, 4, 6}) {
    ASSIGN_OR_RETURN(const std::string_view text, row.column_text_view(column));
    if (column != 2) haystack += '\n';
    append_folded(haystack, text);
  }
  return haystack.find(*filter.needle) != std::string::npos;
}

}  // namespace

std::int64_t effective_work_session_list_limit(const std::optional<std::int64_t>& limit) {
  if (!limit) return kDefaultWorkSessionListLimit;
  return std::clamp<std::int64_t>(*limit, 1, kMaxWorkSessionListLimit);
}

Result<std::vector<WorkSessionRecord>> work_session_query_list(
    SqliteConnection& connection, const WorkSessionListRequest& request) {
  const std::size_t limit = static_cast<std::size_t>(effective_work_session_list_limit(request.limit));
  ASSIGN_OR_RETURN(const ListFilter filter, read_list_filter(request));

  ASSIGN_OR_RETURN(SqlTransaction snapshot,
                   with_inventory_db_error(
                       SqlTransaction::begin(connection, TransactionMode::deferred)));
  // The rows come in list order from one statement, and links are read only for the records
  // kept: the same answer and the same failures as loading each id in turn, without two
  // queries and a record for every row that a filter drops.
  ASSIGN_OR_RETURN(SqliteStatement rows,
                   with_inventory_db_error(connection.prepare(kWorkSessionsInListOrderSql)));
  ASSIGN_OR_RETURN(SqliteStatement links,
                   with_inventory_db_error(connection.prepare(kOpenWorkSessionLinksSql)));
  std::vector<WorkSessionRecord> kept;
  std::string haystack;
  while (kept.size() < limit) {
    ASSIGN_OR_RETURN(const bool has_row, with_inventory_db_error(rows.step()));
    if (!has_row) break;
    // Every row walked must read, kept or not, as if each were loaded; only kept ones are
    // copied into records.
    RETURN_IF_ERROR(with_inventory_db_error(check_work_session_row(rows)));
    ASSIGN_OR_RETURN(const bool wanted, with_inventory_db_error(keeps(filter, rows, haystack)));
    if (!wanted) continue;
    ASSIGN_OR_RETURN(WorkSessionRecord session,
                     with_inventory_db_error(map_work_session_row(rows)));
    ASSIGN_OR_RETURN(session.linked_devices,
                     with_inventory_db_error(
                         collect_rows(links, {session.id}, map_work_session_link_row)));
    kept.push_back(std::move(session));
  }
  rows.reset();
  RETURN_IF_ERROR(with_inventory_db_error(snapshot.commit()));

  std::stable_sort(kept.begin(), kept.end(),
                   [](const WorkSessionRecord& a, const WorkSessionRecord& b) {
                     return work_session_status_rank(a.status) < work_session_status_rank(b.status);
                   });
  return kept;
}

}  // namespace halvion
