/*
 * Publishes one Work Session in a single pass: check, build, send, store. The start step supplies
 * the record, the database connection, the base URL and the secret, and the later steps borrow
 * from it. The body is built from the database in a blocking call, measured, and posted; the reply
 * is then read into a result and written to the row in a second blocking call. A failure at any
 * step ends the command with that step's error, so the order of the checks decides which message
 * the user sees.
 */
#include "cloud/operational_trace_commands.h"

#include <string>
#include <utility>

#include "base/secret_string.h"
#include "cloud/cloud_request.h"
#include "cloud/operational_trace_document.h"
#include "cloud/operational_trace_emission.h"
#include "cloud/work_session_cloud_binding.h"
#include "cloud/work_session_command_start.h"
#include "store/settings.h"
#include "worksessions/work_session_export_package.h"

namespace halvion {
namespace {

// The token read with the secret is wiped however the command ends.
class TokenWipe {
 public:
  // Keeps a bare pointer, so the string must outlive this object. Null means there is nothing to
  // wipe.
  explicit TokenWipe(std::string* token) : token_(token) {}
  ~TokenWipe() {
    if (token_ != nullptr) wipe_text(*token_);
  }
  // A copy would wipe the same string a second time, possibly after it is gone.
  TokenWipe(const TokenWipe&) = delete;
  TokenWipe& operator=(const TokenWipe&) = delete;

 private:
  std::string* token_;
};

// Steps 8 to 12 on the command's connection: the emission time, then the package (which reads
// the clock again for its own export time), then the document.
Result<std::string> build_trace_body(SqliteConnection& connection, const WorkSessionRecord& record,
                                   OperationalTraceParts& parts,
                                   const std::optional<std::string>& requested_summary) {
  // Taken first because it serves three times: as the document's emission time, as the fallback
  // passed for created_at, and as the time stored in the row after the reply.
  ASSIGN_OR_RETURN(parts.emitted_at, database_now_timestamp(connection));
  // An empty summary that was requested is used as it is; only an absent one falls back to the
  // objective.
  parts.summary = requested_summary ? *requested_summary : record.objective;
  ASSIGN_OR_RETURN(WorkSessionExportPackage package,
                   work_session_build_export_package(connection, record.id));
  parts.created_at = normalize_trace_timestamp(record.started_at, parts.emitted_at);
  return operational_trace_body_text(parts, package);
}

}  // namespace

// With a limit of 64 MiB, a body one byte over it is reported as 65 MiB.
std::string trace_too_large_text(std::size_t body_bytes) {
  // Whole MiB, rounded up, so that a body just past the limit does not read as 64 MiB.
  const std::size_t mebibytes = (body_bytes + (std::size_t{1} << 20) - 1) >> 20;
  return "This Operational Trace is too large to send: " + std::to_string(mebibytes) +
         " MiB, and the Backend takes at most " + std::to_string(kLargestTraceBodyBytes >> 20) +
         " MiB in one request. Nothing was sent.";
}

Task<Result<CloudTraceEmitResult>> cloud_operational_trace_emit(CloudEmitTraceRequest request,
                                                                ApplicationHandle app) {
  const std::string& id = request.work_session_id;
  Result<WorkSessionCommandStart> start =
      co_await start_work_session_command(app, id, kPairBeforeTraces);
  // Declared after start, so it is destroyed first, while the token it points to still exists.
  // When the start failed there is no secret to point to.
  TokenWipe wipe(start.ok() ? &start->tokened.secret.access_token : nullptr);
  if (!start.ok()) co_return std::move(start).take_error();
  const WorkSessionRecord& record = start->record;

  // With nothing requested the lock compares the bound workspace with itself: only a missing
  // workspace fails, and it is told before a missing binding.
  Result<CloudWorkspaceBinding> binding = work_session_resolve_cloud_binding(
      record, start->tokened.secret.installation, std::nullopt, std::nullopt);
  if (!binding.ok()) co_return std::move(binding).take_error();
  // From here on the back-end id may be dereferenced.
  if (!record.backend_work_session_id) co_return make_error(kSyncBeforeTraces);

  OperationalTraceParts parts;
  parts.backend_work_session_id = *record.backend_work_session_id;
  parts.workspace = std::move(binding).value();
  Result<std::string> trace_id = settle_trace_id(request.trace_id);
  if (!trace_id.ok()) co_return std::move(trace_id).take_error();
  parts.trace_id = std::move(trace_id).value();

  // The lambda borrows locals of this coroutine. They stay alive because the coroutine waits for
  // the call to finish.
  auto build = [&] {
    return build_trace_body(start->tokened.connection, record, parts, request.summary);
  };
  Result<std::string> body = co_await app.runtime().run_blocking(build);
  if (!body.ok()) co_return std::move(body).take_error();
  // A body of exactly 64 MiB still goes out.
  if (body->size() > kLargestTraceBodyBytes) {
    co_return make_error(trace_too_large_text(body->size()));
  }

  CloudJsonResult sent = co_await cloud_post_json_text(
      start->tokened.base_url, kOperationalTracesPath, start->token(), std::move(body).value());
  Result<JsonValue> reply = co_await reply_or_discard(app, std::move(sent), start->token());
  // A failed request ends here, before the row is touched, so it keeps the marks of an earlier
  // publication.
  if (!reply.ok()) co_return std::move(reply).take_error();

  CloudTraceEmitResult result;
  result.ok = true;
  result.idempotent = operational_trace_reply_idempotent(*reply);
  result.trace = operational_trace_reply_record(*reply);
  // Passes on the time already written into the document, so that the row and the published trace
  // agree.
  auto store = [&] {
    return work_session_record_trace_emission(start->tokened.connection, id, result.trace,
                                              parts.emitted_at);
  };
  Result<WorkSessionRecord> stored = co_await app.runtime().run_blocking(store);
  if (!stored.ok()) co_return std::move(stored).take_error();
  result.work_session = std::move(stored).value();
  co_return result;
}

CommandRows cloud_operational_trace_command_rows() {
  CommandRows rows;
  rows.push_back(async_command("cloud_operational_trace_emit", cloud_operational_trace_emit,
                               arg<CloudEmitTraceRequest>("request"), app_param));
  return rows;
}

}  // namespace halvion
