/*
 * Judges from a Work Session's stored status and end times whether a write may go on. A single
 * SELECT fills a lifecycle value; the edit guard then looks at the status alone, while the
 * activity guard also weighs the activity's time against the end. The rule itself needs no
 * database, so one lifecycle can serve many activities. An answer describes the row as it was
 * read: a caller that needs it to hold until its own write keeps both in one transaction.
 */
#include "worksessions/work_session_guards.h"

#include "store/db_error.h"
#include "store/row_query.h"
#include "worksessions/activity_instant.h"
#include "worksessions/work_session_store.h"
#include "worksessions/work_session_vocabulary.h"

namespace halvion {
namespace {

// Reads by position, so the order must match the SELECT in work_session_load_lifecycle. A column
// that fails to read fails the whole row.
Result<WorkSessionLifecycle> map_lifecycle_row(const SqliteStatement& row) {
  WorkSessionLifecycle lifecycle;
  ASSIGN_OR_RETURN(lifecycle.status, row.column_text(0));
  ASSIGN_OR_RETURN(lifecycle.ended_at, row.column_optional_text(1));
  ASSIGN_OR_RETURN(lifecycle.archived_at, row.column_optional_text(2));
  return lifecycle;
}

// Empty text counts as no time, like NULL.
bool is_set(const std::optional<std::string>& text) { return text && !text->empty(); }

// True only when both texts read as times and the activity is not later than the end, as
// the end's own clock would have written it: an end to the whole second (the database's
// CURRENT_TIMESTAMP) takes in the whole of that second, so a command typed in the second of
// Finish still belongs to the Work Session.
bool at_or_before(const std::optional<std::string>& activity_time,
                  const std::optional<std::string>& end) {
  if (!activity_time || !is_set(end)) return false;
  const std::optional<ActivityInstant> activity = read_activity_instant(*activity_time);
  const std::optional<ActivityInstant> ends = read_activity_instant(*end);
  // An end of 12:00:00 has no fraction digits, so 12:00:00.999 is cut to 12:00:00 and passes,
  // while 12:00:01.000 is late. Against an end of 12:00:00.250, .2509 is cut to .250 and passes,
  // but .251 does not.
  return activity && ends &&
         cut_to_fraction_digits(*activity, written_fraction_digits(*end)) <= *ends;
}

}  // namespace

Result<WorkSessionLifecycle> work_session_load_lifecycle(SqliteConnection& connection,
                                                         std::string_view id) {
  RowResult<WorkSessionLifecycle> row = query_one_row_sql(
      connection, "SELECT status, ended_at, archived_at FROM work_sessions WHERE id = ?1", {id},
      map_lifecycle_row);
  // Taken out before the database wrapper, so an unknown id keeps its own text without the
  // database error prefix.
  if (row.is_no_row()) return make_error(kWorkSessionNotFound);
  return with_inventory_db_error(std::move(row).to_result());
}

Status work_session_ensure_writable(SqliteConnection& connection, std::string_view id) {
  ASSIGN_OR_RETURN(const WorkSessionLifecycle lifecycle,
                   work_session_load_lifecycle(connection, id));
  if (lifecycle.status == kStatusActive || lifecycle.status == kStatusPaused) return ok_status();
  if (lifecycle.status == kStatusCompleted) {
    return make_error("Completed Work Sessions are read-only.");
  }
  if (lifecycle.status == kStatusArchived) return make_error("Archived Work Sessions are read-only.");
  return make_error(kUnsupportedWorkSessionStatus);
}

Status work_session_ensure_accepts_activity(SqliteConnection& connection, std::string_view id,
                                            const std::optional<std::string>& activity_time,
                                            std::string_view what) {
  ASSIGN_OR_RETURN(const WorkSessionLifecycle lifecycle,
                   work_session_load_lifecycle(connection, id));
  return work_session_lifecycle_accepts_activity(lifecycle, activity_time, what);
}

Status work_session_lifecycle_accepts_activity(const WorkSessionLifecycle& lifecycle,
                                               const std::optional<std::string>& activity_time,
                                               std::string_view what) {
  // Returns before any time is looked at, so a missing or future time passes here.
  if (lifecycle.status == kStatusActive || lifecycle.status == kStatusPaused) return ok_status();
  std::optional<std::string> end;
  if (lifecycle.status == kStatusCompleted) {
    end = lifecycle.ended_at;
  } else if (lifecycle.status == kStatusArchived) {
    // Ended on the 1st at 12:00 and archived on the 2nd at 08:00, it still takes an activity from
    // the 1st at 15:00.
    end = is_set(lifecycle.archived_at) ? lifecycle.archived_at : lifecycle.ended_at;
  } else {
    return make_error(kUnsupportedWorkSessionStatus);
  }
  if (at_or_before(activity_time, end)) return ok_status();
  return make_error(lifecycle.status + " Work Sessions cannot receive new " + std::string(what) +
                    ".");
}

}  // namespace halvion
