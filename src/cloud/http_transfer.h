// One HTTP exchange with the cloud back end over libcurl, blocking: a fresh handle for every
// request and every redirect hop, nothing shared between requests. It sends exactly the
// headers the back end expects (Accept: */*, Authorization only when a token is given,
// Content-Type on bodies only, no User-Agent, no "Expect: 100-continue"), verifies TLS
// against the system's CA bundle, and takes proxies from the environment.
//
// Every URL, the request's and each hop's, is read once by libcurl's own parser, and the
// request is made with that parse. A URL with a user name, a password or a backslash before its
// path is never requested. Redirects are followed by hand, at most ten: only to https (http only
// to a loopback host), with the token only while the scheme, host and port stay those of the
// first request.
// 301, 302 and 303 turn a POST or PATCH into a GET without body; 307 and 308 keep both.
//
// Time limits: 15 s to connect; a transfer slower than 1 byte a second for 60 s fails; the
// whole request, redirects included, may take 60 s plus one second for every 64 KiB of its
// body (a large trace upload on a slow link still goes through, a back end that trickles its
// reply does not hold the request for good). A request cut off before its reply has come
// fails as one that could not be sent; one cut off inside the reply's body, as a body that
// could not be read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace halvion {

enum class HttpMethod { get, post, patch };

struct HttpClientOptions {
  // A CA file to trust in place of the system's (tests with a self-signed certificate).
  std::string ca_file;
  long connect_timeout_seconds = 15;
  long low_speed_seconds = 60;
  // The whole request: this many seconds, plus one for every `body_bytes_per_extra_second`
  // bytes of the request's body.
  long total_timeout_seconds = 60;
  long body_bytes_per_extra_second = 64 * 1024;
  int max_redirects = 10;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::get;
  std::string url;
  // Sent as "Authorization: Bearer {token}" when present, exactly as given.
  std::optional<std::string_view> bearer_token;
  // The JSON text of a POST or PATCH body.
  std::optional<std::string> json_body;
  // A 401's body is not wanted: the transfer ends once its headers are in.
  bool skip_body_of_401 = false;
};

// The reply of the last hop. `body_complete` is false when the connection failed while the
// body was read (the body then holds what arrived, and callers treat it as unreadable).
struct HttpReply {
  long status = 0;
  std::string url;
  std::string content_type;
  std::string body;
  bool body_complete = true;
};

enum class HttpFailureKind {
  builder,   // the URL cannot be used: no request was made
  sending,   // no reply: name resolution, connection, TLS, proxy, a stall before the reply
  redirect,  // a redirect that may not or cannot be followed, or too many
  body,      // the reply's body could not be read
  decoding,  // the body is not what the caller expected
};

struct HttpTransferFailure {
  HttpFailureKind kind = HttpFailureKind::sending;
  std::string url;  // the request's URL; empty for a builder failure
};

using HttpOutcome = std::variant<HttpReply, HttpTransferFailure>;

// "error sending request for url (https://...)", "builder error", and so on: the client's
// description of the failure, never its cause.
std::string describe_http_failure(const HttpTransferFailure& failure);

HttpOutcome perform_http_request(const HttpRequest& request, const HttpClientOptions& options);

}  // namespace halvion
