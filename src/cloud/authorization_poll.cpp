// Poll and cancel of the Terminal CLI authorization.
#include <optional>
#include <string>
#include <utility>

#include "base/unicode_text.h"
#include "cloud/authorization_commands.h"
#include "cloud/authorization_messages.h"
#include "cloud/cloud_request.h"
#include "cloud/command_steps.h"
#include "cloud/pending_authorization.h"
#include "cloud/untokened_post.h"
#include "records/cloud_replies.h"

namespace halvion {
namespace {

constexpr char kNothingPending[] = "No Terminal CLI authorization is in progress.";

// What both commands need once a reply is there: the copy of the pending request, whose id later
// clears the slot, the base URL for the status answer, and the reply.
struct PendingReply {
  PendingCloudAuthorization pending;
  std::string base_url;
  UntokenedReply reply;
};

// Steps 1 to 3 of both: the pending request copied, the URL read, the request sent.
Task<Result<PendingReply>> send_for_pending(ApplicationHandle app, std::string path) {
  // Works on a copy, so the codes sent and the id cleared later belong to the same request,
  // whatever happens to the slot during the awaits below.
  std::optional<PendingCloudAuthorization> pending =
      co_await copy_pending_authorization(app.state());
  if (!pending) co_return make_error(kNothingPending);
  // The lambda may hold app by reference: it is a parameter in this coroutine's frame, which lives
  // on while the await is pending.
  auto read_url = [&app] { return open_and_read_backend_url(app); };
  Result<std::string> base = co_await app.runtime().run_blocking(read_url);
  if (!base.ok()) co_return std::move(base).take_error();
  JsonObject body;
  body.set("device_code", pending->device_code);
  body.set("request_id", pending->request_id);
  const JsonValue value(std::move(body));
  auto send = [&] { return post_untokened_blocking(*base + path, value); };
  Result<UntokenedReply> reply = co_await run_on_http_pool(send);
  // Covers only what the post itself reports as an error. The status inside the reply is left to
  // the callers, which judge it differently: 403 drops the pending request in the poll but not in
  // the cancel.
  if (!reply.ok()) co_return std::move(reply).take_error();
  co_return PendingReply{std::move(*pending), std::move(*base), std::move(reply).value()};
}

// Reads a 202 reply, which must parse, have ok set and carry exactly "pending". An error here
// leaves the slot alone, so the next poll can still ask for the same request.
Result<CloudInstallationStatus> still_pending(const UntokenedReply& reply, std::string base_url) {
  Result<CloudAuthorizationExchangeStatus> progress =
      parse_cloud_authorization_exchange_status_json(reply.text);
  if (!progress.ok()) return make_error("Cloud sync error: " + progress.error());
  if (!progress->ok || progress->status != "pending") {
    return make_error("The Backend returned an invalid authorization progress response.");
  }
  CloudInstallationStatus status;
  status.backend_url = std::move(base_url);
  status.state = "authorization_pending";
  return status;
}

// Reads a 2xx reply other than 202. A token made of white space only is refused like an empty one,
// before anything is stored.
Result<CloudInstallationSecret> approved_secret(const UntokenedReply& reply) {
  Result<CloudCompleteInstallationResponse> approved =
      parse_cloud_complete_installation_response_json(reply.text);
  if (!approved.ok()) return make_error("Cloud sync error: " + approved.error());
  if (!approved->ok || trim_unicode_whitespace(approved->access_token).empty()) {
    return make_error("The authorization response did not include a usable installation token.");
  }
  return installation_secret_from(std::move(approved).value());
}

// Statuses after which the poll drops the pending request. Another failing status, such as 500,
// keeps it, so a later poll sends the same codes again.
bool closes_the_request(long status) { return status == 403 || status == 409 || status == 410; }

}  // namespace

// One step of polling: 202 answers "authorization_pending", another 2xx stores the secret and
// answers the installation status, and the rest becomes an error text. The caller repeats the
// command; there is no loop here.
Task<Result<CloudInstallationStatus>> cloud_installation_authorization_poll(ApplicationHandle app) {
  Result<PendingReply> sent =
      co_await send_for_pending(app, "/api/v1/terminal-authorizations/exchange");
  if (!sent.ok()) co_return std::move(sent).take_error();
  const UntokenedReply& reply = sent->reply;
  // Must come before the range test below, which includes 202 and would look for a token in a
  // reply that is still pending.
  if (reply.status == 202) co_return still_pending(reply, sent->base_url);
  if (reply.status >= 200 && reply.status <= 299) {
    Result<CloudInstallationSecret> secret = approved_secret(reply);
    if (!secret.ok()) co_return std::move(secret).take_error();
    auto store = [&app, &secret] { return store_new_installation_secret(app, *secret); };
    Status stored = co_await app.runtime().run_blocking(store);
    // A failed store leaves before the slot is cleared, so the pending request is not lost along
    // with the secret.
    if (!stored.ok()) co_return std::move(stored).take_error();
    co_await clear_pending_authorization(app.state(), sent->pending.request_id);
    co_return co_await answer_installation_status(app);
  }
  if (closes_the_request(reply.status)) {
    co_await clear_pending_authorization(app.state(), sent->pending.request_id);
  }
  co_return make_error(cloud_authorization_error_message(reply.status, reply.text));
}

// Besides 2xx, 409 and 410 also count as done: the pending request is dropped and the current
// installation status returned. With other statuses the slot is kept and the caller gets the error
// text, so the cancel can be tried again.
Task<Result<CloudInstallationStatus>> cloud_installation_authorization_cancel(
    ApplicationHandle app) {
  Result<PendingReply> sent =
      co_await send_for_pending(app, "/api/v1/terminal-authorizations/cancel");
  if (!sent.ok()) co_return std::move(sent).take_error();
  const long status = sent->reply.status;
  if ((status >= 200 && status <= 299) || status == 409 || status == 410) {
    co_await clear_pending_authorization(app.state(), sent->pending.request_id);
    co_return co_await answer_installation_status(app);
  }
  co_return make_error(cloud_authorization_error_message(status, sent->reply.text));
}

// Ties the command names to their coroutines. Only the start reads an argument from the caller,
// under the name "request".
CommandRows cloud_authorization_command_rows() {
  CommandRows rows;
  rows.push_back(async_command("cloud_installation_authorization_start",
                               cloud_installation_authorization_start,
                               arg<CloudAuthorizationStartRequest>("request"), app_param));
  rows.push_back(async_command("cloud_installation_authorization_poll",
                               cloud_installation_authorization_poll, app_param));
  rows.push_back(async_command("cloud_installation_authorization_cancel",
                               cloud_installation_authorization_cancel, app_param));
  return rows;
}

}  // namespace halvion
