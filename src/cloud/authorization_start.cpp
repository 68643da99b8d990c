// Start of the Terminal CLI authorization; the checks, the request, the slot, the opener.

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/app_version.h"
#include "base/unicode_text.h"
#include "cloud/authorization_commands.h"
#include "cloud/authorization_messages.h"
#include "cloud/cloud_request.h"
#include "cloud/command_steps.h"
#include "cloud/curl_library.h"
#include "cloud/installation_secret.h"
#include "cloud/pending_authorization.h"
#include "cloud/untokened_post.h"
#include "records/cloud_replies.h"

namespace halvion {
namespace {

constexpr std::size_t kLabelLimit = 160;  // characters (code points), as the message says
constexpr char kCreatePath[] = "/api/v1/terminal-authorizations";

// Counts by stepping over the length of each decoded character: "é" as one code point takes two
// bytes but adds one, while a letter followed by a combining mark adds two. The loop relies on
// that length being at least 1.
std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += decode_utf8_char(text, pos).length) {
    ++count;
  }
  return count;
}

// The two halves of a created request: pending goes into the slot for poll and cancel, result goes
// back to the caller. The device code is put into the first half only.
struct CreatedRequest {
  PendingCloudAuthorization pending;
  CloudAuthorizationStartResult result;
};

// Steps 4 to 10: the URL, the request, the reply read and checked.
Task<Result<CreatedRequest>> create_request(std::string label, ApplicationHandle app) {
  auto read_url = [&app] { return open_and_read_backend_url(app); };
  Result<std::string> base = co_await app.runtime().run_blocking(read_url);
  if (!base.ok()) co_return std::move(base).take_error();
  JsonObject body;
  body.set("app_version", kAppVersion);
  body.set("installation_label", label);
  body.set("platform", kCloudPlatform);
  const JsonValue value(std::move(body));
  auto send = [&] { return post_untokened_blocking(*base + kCreatePath, value); };
  Result<UntokenedReply> reply = co_await run_on_http_pool(send);
  if (!reply.ok()) co_return std::move(reply).take_error();
  if (reply->status < 200 || reply->status > 299) {
    co_return make_error(cloud_authorization_error_message(reply->status, reply->text));
  }
  Result<CloudAuthorizationCreateResponse> created =
      parse_cloud_authorization_create_response_json(reply->text);
  if (!created.ok()) co_return make_error("Cloud sync error: " + created.error());
  // Both values are required because poll and cancel send both. Trimming serves the test alone;
  // the values are kept as received.
  if (!created->ok || trim_unicode_whitespace(created->request_id).empty() ||
      trim_unicode_whitespace(created->device_code).empty()) {
    co_return make_error("The Backend did not create a usable Terminal CLI authorization request.");
  }
  CreatedRequest out;
  out.pending = {created->request_id, created->device_code};
  out.result.request_id = created->request_id;
  out.result.verification_url = created->verification_uri_complete;
  // Values below 3, zero and negative ones included, become 2, and larger ones pass unchanged: 0
  // gives 2, 3 gives 3, 5 gives 5.
  out.result.interval_seconds = created->interval_seconds >= 3 ? created->interval_seconds : 2;
  out.result.state = "authorization_pending";
  co_return out;
}

// The address comes from the reply, so it is checked before it reaches the launcher. A missing
// opener, a refused address and a failed launch all give false.
bool open_in_browser(const ApplicationHandle& app, const std::string& url) {
  if (app.opener() == nullptr || !is_openable_verification_url(url)) return false;
  // Waits for the launcher's answer: the page tells the user to open the address by hand when
  // no browser could be started.
  return app.opener()->open_and_wait(url).ok();
}

}  // namespace

// True only for an http or https URL with a host that libcurl can parse. When the library cannot
// be loaded the answer is false, so no browser is opened.
bool is_openable_verification_url(std::string_view url) {
  const Result<const CurlLibrary*> library = curl_library();
  if (!library.ok()) return false;
  const CurlLibrary& curl = **library;
  const CurlUrl parsed = new_curl_url(curl);
  // url_set needs text that ends in a zero byte, which a string_view does not promise.
  const std::string text(url);
  if (!parsed || curl.url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return false;
  }
  char* scheme = nullptr;
  char* host = nullptr;
  const bool has_scheme = curl.url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  const bool has_host = curl.url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
  const bool web = has_scheme && (std::string_view(scheme) == "http" ||
                                  std::string_view(scheme) == "https");
  // Worked out before the frees below, since it still reads the host text. has_host is tested
  // first, so a null host is not dereferenced.
  const bool openable = web && has_host && *host != '\0';
  curl.free(scheme);
  curl.free(host);
  return openable;
}

// The order matters: the label and the stored secret are checked before the slot is reserved, so
// those refusals leave nothing to undo. The request is then created, the slot filled and the
// browser opened last.
Task<Result<CloudAuthorizationStartResult>> cloud_installation_authorization_start(
    CloudAuthorizationStartRequest request, ApplicationHandle app) {
  // The limit applies to the trimmed label, which is also the one sent, so outer white space does
  // not use up any of the 160.
  const std::string label(trim_unicode_whitespace(request.installation_label));
  if (label.empty() || code_points(label) > kLabelLimit) {
    co_return make_error("Enter an installation label with at most 160 characters.");
  }
  auto read_secret = [&app] { return read_cloud_installation_secret(app.credentials()); };
  Result<std::optional<CloudInstallationSecret>> stored =
      co_await app.runtime().run_blocking(read_secret);
  if (!stored.ok()) co_return std::move(stored).take_error();
  if (stored->has_value()) {
    co_return make_error(
        "This Terminal CLI is already authorized. Disconnect it before authorizing another "
        "account.");
  }
  // From here on each way out goes through finish_pending_authorization: with nullopt after a
  // failure, with the created request after success.
  const bool reserved = co_await reserve_pending_authorization(app.state());
  if (!reserved) co_return make_error("A Terminal CLI authorization is already in progress.");

  // Whatever ends the start, the reservation goes.
  Result<CreatedRequest> created = make_error("");
  // C++ does not allow co_await inside a catch handler, so the exception is kept here, the slot
  // released after the handler, and the exception thrown on.
  std::exception_ptr surprise;
  try {
    created = co_await create_request(label, app);
  } catch (...) {
    surprise = std::current_exception();
  }
  if (surprise) {
    co_await finish_pending_authorization(app.state(), std::nullopt);
    std::rethrow_exception(surprise);
  }
  if (!created.ok()) {
    co_await finish_pending_authorization(app.state(), std::nullopt);
    co_return std::move(created).take_error();
  }
  // Done before the browser is opened, so a poll can find the request while the launcher is still
  // being waited for.
  co_await finish_pending_authorization(app.state(), created->pending);
  const std::string url = created->result.verification_url;
  auto open = [&app, &url] { return open_in_browser(app, url); };
  // A false here does not fail the start: the result carries the address either way.
  created->result.browser_opened = co_await app.runtime().run_blocking(open);
  co_return std::move(created->result);
}

}  // namespace halvion
