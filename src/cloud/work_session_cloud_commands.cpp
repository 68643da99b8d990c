/*
 * Runs the three cloud commands of a Work Session along one path: load the record, token and
 * connection, check the binding, send the request and judge the reply. Sync and update then store
 * the new cloud state, which happens only after a reply has been accepted; an event stores none.
 * Update and event need the back-end id that an earlier sync stored. Database work goes through
 * the runtime's blocking runner while the coroutine waits for it.
 */
#include "cloud/work_session_cloud_commands.h"

#include <memory>
#include <utility>

#include "base/secret_string.h"
#include "cloud/cloud_request.h"
#include "cloud/forwarded_event_redaction.h"
#include "cloud/forwarded_event_secrets_memo.h"
#include "cloud/work_session_cloud_binding.h"
#include "cloud/work_session_cloud_store.h"
#include "cloud/work_session_command_start.h"
#include "worksessions/work_session_store.h"

namespace halvion {
namespace {

constexpr char kSyncPath[] = "/api/v1/work-sessions";
constexpr char kSyncedStatus[] = "synced";
constexpr char kReplyWithoutId[] = "Cloud Work Session response did not include an id.";
constexpr char kSyncBeforeUpdate[] = "Sync this Work Session before updating it in the Backend.";
constexpr char kSyncBeforeEvents[] = "Sync this Work Session before sending events.";

// The token read with the secret is wiped however the command ends.
struct WipeTokenOnExit {
  // A reference, so that the wipe reaches the token the command used and not a copy. The guard
  // must be declared after the result it refers to: locals are destroyed in reverse order, and the
  // result has to outlive it.
  Result<WorkSessionCommandStart>& start;
  ~WipeTokenOnExit() {
    // A failed start holds no token to wipe.
    if (start.ok()) wipe_text(start->tokened.secret.access_token);
  }
};

}  // namespace

// Creates or refreshes the back end's Work Session and binds the local one to it. The texts are
// taken by value because the coroutine uses them after it has been suspended, when a caller's own
// strings could be gone.
Task<Result<CloudWorkSessionSyncResult>> cloud_work_session_sync(
    std::string work_session_id, std::optional<std::string> workspace_id,
    std::optional<std::string> workspace_name, ApplicationHandle app) {
  Result<WorkSessionCommandStart> start =
      co_await start_work_session_command(app, work_session_id, kPairBeforeSync);
  WipeTokenOnExit wipe{start};
  if (!start.ok()) co_return std::move(start).take_error();
  const WorkSessionRecord& record = start->record;
  // Resolved before anything is sent, so a missing or locked workspace fails without a request.
  Result<CloudWorkspaceBinding> binding = work_session_resolve_cloud_binding(
      record, start->tokened.secret.installation, workspace_id, workspace_name);
  if (!binding.ok()) co_return std::move(binding).take_error();

  CloudJsonResult sent =
      co_await cloud_post_json(start->tokened.base_url, kSyncPath, start->token(),
                               work_session_sync_body(record, binding->id));
  Result<JsonValue> reply = co_await reply_or_discard(app, std::move(sent), start->token());
  if (!reply.ok()) co_return std::move(reply).take_error();
  std::optional<std::string> backend_id = cloud_work_session_reply_id(*reply);
  // Without an id there is nothing to bind to, so the command fails and the local record is not
  // updated, although the back end has answered.
  if (!backend_id) co_return make_error(kReplyWithoutId);
  const bool idempotent = cloud_work_session_reply_idempotent(*reply);

  const CloudSyncOutcome outcome{backend_id, true, kSyncedStatus, binding->id, binding->name};
  // Another back-end Work Session (or the first binding) forgets the published trace, which
  // ends the workspace lock.
  const bool rebinding = record.backend_work_session_id != backend_id;
  auto store = [&] {
    SqliteConnection& connection = start->tokened.connection;
    return rebinding ? work_session_rebind_cloud_sync(connection, work_session_id, outcome)
                     : work_session_update_cloud_sync(connection, work_session_id, outcome);
  };
  // The lambda captures locals by reference, which stay alive in the coroutine's frame while it
  // waits here.
  Result<WorkSessionRecord> stored = co_await app.runtime().run_blocking(store);
  if (!stored.ok()) co_return std::move(stored).take_error();
  // The id is moved out only now, after the comparison and the store have used it.
  co_return CloudWorkSessionSyncResult{std::move(stored).value(), std::move(*backend_id),
                                       idempotent};
}

// Sends the current title, status and objective to the Work Session already bound. It takes no
// workspace, so neither workspace resolution nor the trace lock plays a part.
Task<Result<CloudWorkSessionSyncResult>> cloud_work_session_update(std::string work_session_id,
                                                                   ApplicationHandle app) {
  Result<WorkSessionCommandStart> start =
      co_await start_work_session_command(app, work_session_id, kPairBeforeUpdate);
  WipeTokenOnExit wipe{start};
  if (!start.ok()) co_return std::move(start).take_error();
  const WorkSessionRecord& record = start->record;
  // Only the binding counts: a Work Session marked for reauthorization is synced again here.
  if (!record.backend_work_session_id) co_return make_error(kSyncBeforeUpdate);
  const std::string backend_id = *record.backend_work_session_id;

  CloudJsonResult sent = co_await cloud_patch_json(start->tokened.base_url,
                                                   cloud_work_session_path(backend_id),
                                                   start->token(), work_session_update_body(record));
  Result<JsonValue> reply = co_await reply_or_discard(app, std::move(sent), start->token());
  if (!reply.ok()) co_return std::move(reply).take_error();

  // The id and the workspace are the ones already on the record; nothing is taken from the reply,
  // which only has to be a success.
  const CloudSyncOutcome outcome{backend_id, true, kSyncedStatus, record.cloud_workspace_id,
                                 record.cloud_workspace_name};
  auto store = [&] {
    return work_session_update_cloud_sync(start->tokened.connection, work_session_id, outcome);
  };
  Result<WorkSessionRecord> stored = co_await app.runtime().run_blocking(store);
  if (!stored.ok()) co_return std::move(stored).take_error();
  // The idempotent flag is fixed at false here, because only a sync reads it from its reply.
  co_return CloudWorkSessionSyncResult{std::move(stored).value(), backend_id, false};
}

// Forwards one event to the bound Work Session, with its payload redacted first. The result is
// empty: success says only that the back end accepted the event.
Task<Result<CloudWorkSessionEventResult>> cloud_work_session_event(std::string work_session_id,
                                                                   std::string event_type,
                                                                   JsonValue payload,
                                                                   ApplicationHandle app) {
  Result<WorkSessionCommandStart> start =
      co_await start_work_session_command(app, work_session_id, kPairBeforeEvents);
  WipeTokenOnExit wipe{start};
  if (!start.ok()) co_return std::move(start).take_error();
  // Only the binding counts: not the status, the sync flag or the workspace.
  const std::optional<std::string>& backend_id = start->record.backend_work_session_id;
  if (!backend_id) co_return make_error(kSyncBeforeEvents);

  // The secrets typed at password prompts are known from the Work Session's saved recordings,
  // kept from the last event until the database is written.
  auto read = [&] {
    return work_session_forwarded_event_secrets(start->tokened.connection, work_session_id);
  };
  // The set is shared and read-only; holding the pointer keeps it alive until the payload has been
  // redacted.
  Result<std::shared_ptr<const ForwardedEventSecrets>> secrets =
      co_await app.runtime().run_blocking(read);
  // If the secrets cannot be read, the command ends before sending, because the payload could not
  // be redacted against them.
  if (!secrets.ok()) co_return std::move(secrets).take_error();

  JsonObject body;
  body.set("event_type", std::move(event_type));
  // The event leaves the machine: its texts pass the trace's redaction, whatever the page did.
  body.set("payload", redact_forwarded_event_payload(std::move(payload), **secrets));
  // The suffix is added after the id has been encoded, so its slash stays a separator: "a/b" gives
  // "/api/v1/work-sessions/a%2Fb/events".
  CloudJsonResult sent =
      co_await cloud_post_json(start->tokened.base_url, cloud_work_session_path(*backend_id) +
                                                            "/events",
                               start->token(), JsonValue(std::move(body)));
  Result<JsonValue> reply = co_await reply_or_discard(app, std::move(sent), start->token());
  if (!reply.ok()) co_return std::move(reply).take_error();
  co_return CloudWorkSessionEventResult{};
}

// Ties each command name to its coroutine. The arguments are listed in the order of the function's
// parameters, with the application handle last, so a change to a signature has to be repeated
// here.
CommandRows cloud_work_session_command_rows() {
  CommandRows rows;
  rows.push_back(async_command("cloud_work_session_sync", cloud_work_session_sync,
                               arg<std::string>("workSessionId"),
                               arg<std::optional<std::string>>("workspaceId"),
                               arg<std::optional<std::string>>("workspaceName"), app_param));
  rows.push_back(async_command("cloud_work_session_update", cloud_work_session_update,
                               arg<std::string>("workSessionId"), app_param));
  rows.push_back(async_command("cloud_work_session_event", cloud_work_session_event,
                               arg<std::string>("workSessionId"), arg<std::string>("eventType"),
                               arg<JsonValue>("payload"), app_param));
  return rows;
}

}  // namespace halvion
