/*
 * Reads the back end's reply to a publication and stores what it says in the Work Session's row.
 * The reply is first narrowed to its trace record, the record is then reduced to four optional
 * columns, and one UPDATE writes them before the row is loaded again. Reading is lenient: an
 * absent or unusable value becomes none and finally NULL, so only the database steps can produce
 * an error.
 */
#include "cloud/operational_trace_emission.h"

#include <initializer_list>
#include <limits>

#include "base/unicode_text.h"
#include "store/db_error.h"
#include "store/row_query.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

using Keys = std::initializer_list<std::string_view>;

std::optional<std::string> first_text(const JsonObject& record, Keys keys) {
  for (std::string_view key : keys) {
    // A key that is present but holds a non-text or blank value does not stop the search: with id
    // "" and record_id "r1", the result is "r1".
    const JsonValue* value = record.find(key);
    if (value != nullptr && value->is_string() &&
        !trim_unicode_whitespace(value->as_string()).empty()) {
      return value->as_string();
    }
  }
  return std::nullopt;
}

// A float never counts, even a whole one (2.0): the reader keeps every number written with a
// fraction or an exponent, and every integer beyond 64 bits, as a float.
std::optional<std::int64_t> first_integer(const JsonObject& record, Keys keys) {
  for (std::string_view key : keys) {
    const JsonValue* value = record.find(key);
    if (value == nullptr || !value->is_number()) continue;
    if (value->number_kind() == JsonNumberKind::signed_integer) return value->as_signed();
    // The bound is tested before the cast, since 9223372036854775808 is one more than the signed
    // type can hold. Such a value is passed over and the next key is tried.
    if (value->number_kind() == JsonNumberKind::unsigned_integer &&
        value->as_unsigned() <=
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(value->as_unsigned());
    }
  }
  return std::nullopt;
}

SqlParam text_param(const std::optional<std::string>& text) {
  return text ? SqlParam(*text) : SqlParam(nullptr);
}

}  // namespace

bool operational_trace_reply_idempotent(const JsonValue& reply) {
  if (!reply.is_object()) return false;
  const JsonValue* idempotent = reply.as_object().find("idempotent");
  // Text "true" and the number 1 both count as false, because the type is tested before the value
  // is read.
  return idempotent != nullptr && idempotent->is_bool() && idempotent->as_bool();
}

JsonValue operational_trace_reply_record(const JsonValue& reply) {
  if (reply.is_object()) {
    for (std::string_view key : {"operational_trace", "trace", "record"}) {
      // Presence alone decides. For a reply with trace null and a filled record member, null is
      // returned, and the columns taken from it are all none.
      if (const JsonValue* record = reply.as_object().find(key)) return *record;
    }
  }
  return reply;
}

TraceEmissionColumns trace_emission_columns(const JsonValue& record) {
  if (!record.is_object()) return {};
  const JsonObject& object = record.as_object();
  // The values are matched to the struct's fields by position. The first three share one type, so
  // a swapped pair would still compile and store values in the wrong columns.
  return TraceEmissionColumns{
      first_text(object, {"id", "record_id", "recordId"}),
      first_text(object, {"trace_id", "traceId"}),
      first_text(object,
                 {"sha256", "content_sha256", "contentSha256", "document_sha256", "documentSha256"}),
      first_integer(object, {"revision", "revision_number", "revisionNumber"}),
  };
}

Result<WorkSessionRecord> work_session_record_trace_emission(SqliteConnection& connection,
                                                             std::string_view id,
                                                             const JsonValue& trace_record,
                                                             std::string_view emitted_at) {
  const TraceEmissionColumns columns = trace_emission_columns(trace_record);
  const SqlParam revision = columns.revision ? SqlParam(*columns.revision) : SqlParam(nullptr);
  // The id is bound first as ?1 although it stands last in the statement; the other parameters
  // follow the order of the SET list. One statement changes all columns together, so a failure
  // leaves the earlier trace whole.
  RETURN_IF_ERROR(with_inventory_db_error(execute_sql(
      connection,
      "UPDATE work_sessions SET cloud_sync_status = 'synced', last_synced_at = CURRENT_TIMESTAMP, "
      "last_cloud_trace_record_id = ?2, last_cloud_trace_id = ?3, last_cloud_trace_sha256 = ?4, "
      "last_cloud_trace_revision = ?5, last_cloud_trace_emitted_at = ?6, "
      "updated_at = CURRENT_TIMESTAMP WHERE id = ?1",
      {id, text_param(columns.record_id), text_param(columns.trace_id),
       text_param(columns.sha256), revision, emitted_at})));
  // In SQLite an UPDATE that matches no row still succeeds, so an unknown id is left for this load
  // to deal with. Loading also picks up the timestamps the database has just set.
  return work_session_load(connection, id);
}

}  // namespace halvion
