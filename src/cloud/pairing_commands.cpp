/*
 * Links this installation to a cloud account and keeps the link current: pairing trades an
 * authorization code for an access token and stores it, refresh fetches the installation and user
 * records again, and a third command lists the workspaces. Store access and the untokened POST
 * block, so they run on other threads while the coroutine waits. Refresh and the list share one
 * helper, which hands the token back with the reply for the caller to wipe. The stored secret is
 * shared state, and refresh changes it under its mutex only.
 */
#include "cloud/pairing_commands.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/secret_string.h"
#include "base/unicode_text.h"
#include "cloud/cloud_request.h"
#include "cloud/command_steps.h"
#include "cloud/http_status_text.h"
#include "cloud/installation_secret.h"
#include "cloud/untokened_post.h"

namespace halvion {
namespace {

// Under the secret's lock: the reply's records written into the secret, if it still holds
// `token`. Another token, or none, means a newer link: left as it is.
Status write_refreshed_records(const ApplicationHandle& app, const std::string& token,
                               const CloudInstallationContextResponse& context) {
  // Held over the read, the comparison and the write, so that no other holder of this mutex can
  // store a new link in between.
  std::lock_guard<std::mutex> lock(cloud_installation_secret_mutex());
  ASSIGN_OR_RETURN(std::optional<CloudInstallationSecret> stored,
                   read_cloud_installation_secret(app.credentials()));
  if (!stored || stored->access_token != token) return ok_status();
  // Only these two records change; the rest of the secret goes back as it was read.
  stored->installation = context.installation;
  stored->user = context.user;
  // The result is kept in a variable so that the token copy is wiped whether or not the write
  // succeeded.
  Status written = write_cloud_installation_secret(app.credentials(), *stored);
  wipe_text(stored->access_token);
  return written;
}

// The token travels with the reply because refresh has to compare it with the stored one later.
// Whoever receives this wipes it.
struct TokenedReply {
  std::string token;
  JsonValue value;
};

// Steps of refresh and workspaces up to the reply: the secret and URL, the GET, the discard.
Task<Result<TokenedReply>> get_with_token(ApplicationHandle app, std::string path,
                                          std::string missing_secret) {
  // Capturing by reference works across the wait: the parameters are taken by value and live in
  // the coroutine's frame until it ends.
  auto prepare = [&] { return open_secret_and_backend_url(app, missing_secret); };
  Result<TokenedCommandStart> start = co_await app.runtime().run_blocking(prepare);
  if (!start.ok()) co_return std::move(start).take_error();
  std::string token = std::move(start->secret.access_token);
  CloudJsonResult reply = co_await cloud_get_json(start->base_url, path, token);
  if (!reply.ok()) {
    // The discard still needs the token, so the wipe comes after it.
    Error failure = co_await discard_if_rejected(app, reply.error(), token);
    wipe_text(token);
    co_return failure;
  }
  co_return TokenedReply{std::move(token), std::move(reply.value())};
}

}  // namespace

Task<Result<CloudInstallationStatus>> cloud_installation_pair(CloudPairInstallationRequest request,
                                                              ApplicationHandle app) {
  auto read_url = [&app] { return open_and_read_backend_url(app); };
  Result<std::string> base = co_await app.runtime().run_blocking(read_url);
  if (!base.ok()) co_return std::move(base).take_error();
  // The trimmed code is both checked and sent, so spaces from a paste do no harm. The backend URL
  // is read first, so its error wins over an empty code.
  const std::string code(trim_unicode_whitespace(request.authorization_code));
  if (code.empty()) co_return make_error("Authorization code is required.");
  JsonObject body;
  body.set("authorization_code", code);
  const JsonValue value(std::move(body));
  auto send = [&] {
    return post_untokened_blocking(*base + "/api/v1/installations/complete", value);
  };
  Result<UntokenedReply> reply = co_await run_on_http_pool(send);
  if (!reply.ok()) co_return std::move(reply).take_error();
  // Any 2xx status counts as success; 199 or 300 would end here, with the reply's text in the
  // message.
  if (reply->status < 200 || reply->status > 299) {
    co_return make_error("Installation pairing failed with " + http_status_text(reply->status) +
                         ": " + reply->text);
  }
  // The reader's own message is not shown here: the client's decoding description is.
  Result<CloudCompleteInstallationResponse> paired =
      parse_cloud_complete_installation_response_bytes(reply->bytes);
  if (!paired.ok()) {
    co_return make_error(cloud_sync_error_text({HttpFailureKind::decoding, reply->url}));
  }
  // A well-formed reply can still be a refusal: its own flag must be set, and a token of blanks
  // only counts as none.
  if (!paired->ok || trim_unicode_whitespace(paired->access_token).empty()) {
    co_return make_error("Installation pairing response did not include a usable token.");
  }
  CloudInstallationSecret secret = installation_secret_from(std::move(paired).value());
  auto store = [&app, &secret] { return store_new_installation_secret(app, secret); };
  Status stored = co_await app.runtime().run_blocking(store);
  // Before the status is checked, so that a failed store wipes the token too.
  wipe_text(secret.access_token);
  if (!stored.ok()) co_return std::move(stored).take_error();
  co_return co_await answer_installation_status(app);
}

Task<Result<CloudInstallationStatus>> cloud_installation_refresh(ApplicationHandle app) {
  Result<TokenedReply> reply =
      co_await get_with_token(app, "/api/v1/installation/context",
                              "Authorize this Terminal CLI before refreshing the account.");
  if (!reply.ok()) co_return std::move(reply).take_error();
  Result<CloudInstallationContextResponse> context =
      read_cloud_installation_context_response_from_json_value(std::move(reply->value));
  if (!context.ok()) {
    // From here on each way out wipes the token first.
    wipe_text(reply->token);
    co_return make_error("Cloud sync error: " + context.error());
  }
  if (!context->ok) {
    wipe_text(reply->token);
    co_return make_error("The Backend returned an invalid installation context.");
  }
  auto write = [&] { return write_refreshed_records(app, reply->token, *context); };
  Status written = co_await app.runtime().run_blocking(write);
  wipe_text(reply->token);
  if (!written.ok()) co_return std::move(written).take_error();
  co_return co_await answer_installation_status(app);
}

Task<Result<CloudWorkspaceListResponse>> cloud_installation_workspaces(ApplicationHandle app) {
  Result<TokenedReply> reply =
      co_await get_with_token(app, "/api/v1/installation/workspaces",
                              "Authorize this Terminal CLI before selecting a Workspace.");
  if (!reply.ok()) co_return std::move(reply).take_error();
  // Nothing is written back to the secret here, so the token is dropped before the reply is read.
  wipe_text(reply->token);
  Result<CloudWorkspaceListResponse> list =
      read_cloud_workspace_list_response_from_json_value(std::move(reply->value));
  if (!list.ok()) co_return make_error("Cloud sync error: " + list.error());
  co_return std::move(list).value();
}

// The argument entries follow the order of each function's parameters.
CommandRows cloud_pairing_command_rows() {
  CommandRows rows;
  rows.push_back(async_command("cloud_installation_pair", cloud_installation_pair,
                               arg<CloudPairInstallationRequest>("request"), app_param));
  rows.push_back(async_command("cloud_installation_refresh", cloud_installation_refresh,
                               app_param));
  rows.push_back(async_command("cloud_installation_workspaces", cloud_installation_workspaces,
                               app_param));
  return rows;
}

}  // namespace halvion
