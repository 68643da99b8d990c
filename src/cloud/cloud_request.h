// The three requests that carry the installation token (`cloud_get_json`, `cloud_post_json`,
// `cloud_patch_json`), how their replies become a JSON value or a failure text, and the rule
// by which a command forgets a token the back end has rejected.
//
// Every request runs on the cloud link's own HTTP threads, never on the runtime's workers
// (terminal sessions) nor on its blocking pool (the Secret Service): a stalled back end then
// holds only HTTP threads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/async_runtime.h"
#include "base/result.h"
#include "cloud/http_transfer.h"
#include "platform/credential_store.h"
#include "records/json/json_value.h"

namespace halvion {

inline constexpr char kInstallationAuthorizationRejected[] =
    "Installation authorization was rejected. Pair this Desktop again in Cloud settings.";

// A failed tokened request: the text the command answers, and whether the back end answered
// 401. Deciding on the kind, not on the text, keeps a 403 or 500 whose body quotes the
// sentence from deleting the secret.
struct CloudRequestError {
  std::string text;
  bool token_rejected = false;
};

class [[nodiscard]] CloudJsonResult {
 public:
  CloudJsonResult(JsonValue value) : outcome_(std::move(value)) {}  // NOLINT
  CloudJsonResult(CloudRequestError error) : outcome_(std::move(error)) {}  // NOLINT

  bool ok() const { return std::holds_alternative<JsonValue>(outcome_); }
  JsonValue& value() { return std::get<JsonValue>(outcome_); }
  const CloudRequestError& error() const { return std::get<CloudRequestError>(outcome_); }

 private:
  std::variant<JsonValue, CloudRequestError> outcome_;
};

// "Cloud sync error: " followed by the client's description of the failure.
std::string cloud_sync_error_text(const HttpTransferFailure& failure);

// A tokened reply as the commands see it: 2xx one JSON value, 401 rejected, other statuses
// "Cloud request failed with {status}: {body}".
CloudJsonResult read_tokened_reply(HttpOutcome outcome);

// One tokened request, blocking. `body` goes out compact with its keys in byte order.
CloudJsonResult cloud_request_json_blocking(HttpMethod method, std::string url,
                                            std::string_view token,
                                            const std::optional<JsonValue>& body,
                                            const HttpClientOptions& options);

// The same with a body already written as compact JSON text (a document too large to hold
// twice as a value tree), sent as it is.
CloudJsonResult cloud_request_text_blocking(HttpMethod method, std::string url,
                                            std::string_view token,
                                            std::optional<std::string> body_text,
                                            const HttpClientOptions& options);

// Runs `fn` on the cloud link's HTTP threads.
asio::thread_pool& cloud_http_pool();
template <typename Fn>
Task<std::invoke_result_t<Fn>> run_on_http_pool(Fn fn) {
  return run_on_pool(cloud_http_pool(), std::move(fn));
}

// The request URL is `base_url` followed by `path`, nothing in between; the client's default
// settings. (No default arguments here: g++ 12 destroys a default argument's temporary twice
// when the call stands inside a co_await.)
Task<CloudJsonResult> cloud_get_json(std::string base_url, std::string path, std::string token);
Task<CloudJsonResult> cloud_post_json(std::string base_url, std::string path, std::string token,
                                      JsonValue body);
Task<CloudJsonResult> cloud_post_json_text(std::string base_url, std::string path,
                                           std::string token, std::string body_text);
Task<CloudJsonResult> cloud_patch_json(std::string base_url, std::string path,
                                       std::string token, JsonValue body);

// What a command does with a failed tokened request: when the back end rejected the token,
// the stored installation secret is deleted (a failing delete is ignored); the failure text
// is answered unchanged either way. Only the rejected token is deleted: a secret that a
// pairing or authorization stored while the request ran stays. Blocks on the credential
// store.
Error discard_rejected_installation_secret(CredentialStore& store, const CloudRequestError& error,
                                           std::string_view rejected_token);

}  // namespace halvion
