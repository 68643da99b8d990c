/*
 * Sends HTTP requests with a bearer token from coroutines and turns each outcome into a JSON value
 * or an error text. The GET, POST and PATCH helpers hand URL, token and body to one coroutine,
 * which moves the blocking call to a separate thread pool and resumes with its result. That call
 * builds the request, performs it and passes the outcome to a single reader, which sorts it by
 * transfer failure, status and body. Only a 401 marks the error as a rejected token, and that mark
 * lets the last step delete the stored secret.
 */
#include "cloud/cloud_request.h"

#include <mutex>
#include <type_traits>

#include "base/secret_string.h"
#include "cloud/body_text.h"
#include "cloud/http_status_text.h"
#include "cloud/installation_secret.h"
#include "records/json/json_value_reader.h"
#include "records/json/json_value_writer.h"

namespace halvion {
namespace {

// A blocking request holds its thread to the end, so with eight running a ninth waits in the
// pool's queue.
constexpr std::size_t kHttpThreads = 8;

// `body` is a value tree (written on the HTTP thread) or a ready text.
template <typename Body>
Task<CloudJsonResult> send_tokened(HttpMethod method, std::string url, std::string token,
                                   Body body) {
  const HttpClientOptions options;
  // Everything stays in this frame; the blocking call only borrows it. (A temporary lambda
  // inside the co_await expression is destroyed twice by g++ 12.)
  auto send = [&] {
    // A ready text is moved out of the frame, so `send` can run only once; a value tree is only
    // read.
    if constexpr (std::is_same_v<Body, std::optional<std::string>>) {
      return cloud_request_text_blocking(method, url, token, std::move(body), options);
    } else {
      return cloud_request_json_blocking(method, url, token, body, options);
    }
  };
  // The pool gets a copy of `send`, but its references still point into this suspended frame.
  CloudJsonResult result = co_await run_on_http_pool(send);
  // Wiped only now, because the request reads the token through a reference. This clears the
  // frame's own copy.
  wipe_text(token);
  co_return result;
}

}  // namespace

std::string cloud_sync_error_text(const HttpTransferFailure& failure) {
  return "Cloud sync error: " + describe_http_failure(failure);
}

CloudJsonResult read_tokened_reply(HttpOutcome outcome) {
  if (auto* failure = std::get_if<HttpTransferFailure>(&outcome)) {
    return CloudRequestError{cloud_sync_error_text(*failure)};
  }
  HttpReply& reply = std::get<HttpReply>(outcome);
  if (reply.status >= 200 && reply.status <= 299) {
    // Checked before parsing, because a cut body can still be valid JSON: `12` cut to `1` would
    // pass as a value.
    if (!reply.body_complete) {
      return CloudRequestError{
          cloud_sync_error_text({HttpFailureKind::body, reply.url})};
    }
    // Empty text is not a JSON value, so a 204 without a body ends as a decoding failure.
    Result<JsonValue> value = parse_json_value(reply.body, JsonInputForm::bytes);
    if (!value.ok()) {
      return CloudRequestError{
          cloud_sync_error_text({HttpFailureKind::decoding, reply.url})};
    }
    return std::move(value).value();
  }
  // Decided on the status alone, since the request asks for the body of a 401 to be skipped.
  if (reply.status == 401) return CloudRequestError{kInstallationAuthorizationRejected, true};
  const std::string body =
      reply.body_complete ? decode_body_text(reply.body, reply.content_type) : std::string();
  return CloudRequestError{"Cloud request failed with " + http_status_text(reply.status) +
                           ": " + body};
}

CloudJsonResult cloud_request_json_blocking(HttpMethod method, std::string url,
                                            std::string_view token,
                                            const std::optional<JsonValue>& body,
                                            const HttpClientOptions& options) {
  std::optional<std::string> body_text;
  // An empty optional sends no body at all, whereas a JSON null is sent as the text `null`.
  if (body) body_text = write_json_compact(*body);
  return cloud_request_text_blocking(method, std::move(url), token, std::move(body_text),
                                     options);
}

CloudJsonResult cloud_request_text_blocking(HttpMethod method, std::string url,
                                            std::string_view token,
                                            std::optional<std::string> body_text,
                                            const HttpClientOptions& options) {
  HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  request.bearer_token = token;
  request.json_body = std::move(body_text);
  request.skip_body_of_401 = true;
  return read_tokened_reply(perform_http_request(request, options));
}

asio::thread_pool& cloud_http_pool() {
  // Never destroyed: a request may still be waiting on a stalled back end when the program
  // ends, and joining it would hold up the exit.
  static auto* pool = new asio::thread_pool(kHttpThreads);
  return *pool;
}

// Not a coroutine itself: its parameters end at the return, so everything the request needs is
// moved or built into the frame of `send_tokened`.
Task<CloudJsonResult> cloud_get_json(std::string base_url, std::string path, std::string token) {
  return send_tokened(HttpMethod::get, base_url + path, std::move(token),
                      std::optional<JsonValue>());
}

Task<CloudJsonResult> cloud_post_json(std::string base_url, std::string path, std::string token,
                                      JsonValue body) {
  return send_tokened(HttpMethod::post, base_url + path, std::move(token),
                      std::optional<JsonValue>(std::move(body)));
}

Task<CloudJsonResult> cloud_post_json_text(std::string base_url, std::string path,
                                           std::string token, std::string body_text) {
  return send_tokened(HttpMethod::post, base_url + path, std::move(token),
                      std::optional<std::string>(std::move(body_text)));
}

Task<CloudJsonResult> cloud_patch_json(std::string base_url, std::string path,
                                       std::string token, JsonValue body) {
  return send_tokened(HttpMethod::patch, base_url + path, std::move(token),
                      std::optional<JsonValue>(std::move(body)));
}

Error discard_rejected_installation_secret(CredentialStore& store, const CloudRequestError& error,
                                           std::string_view rejected_token) {
  if (error.token_rejected) {
    // Held over read, comparison and delete, so that a secret stored under the same mutex cannot
    // slip in between and be deleted.
    std::lock_guard<std::mutex> lock(cloud_installation_secret_mutex());
    auto stored = read_cloud_installation_secret(store);
    // A failed read or an empty store leaves nothing to delete. If token A was rejected but B is
    // stored by now, B stays.
    if (stored.ok() && stored->has_value() && (*stored)->access_token == rejected_token) {
      (void)delete_cloud_installation_secret(store);
    }
  }
  return make_error(error.text);
}

}  // namespace halvion
