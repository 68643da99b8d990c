/*
 * Runs a request as a chain of hops until a reply comes that is not a redirect to follow, or a hop
 * fails. perform_http_request owns the chain: it checks each URL before use, holds the first
 * origin and one deadline for all hops, and rewrites its copy of the request between them.
 * perform_hop makes one exchange, during which libcurl calls on_header and on_body; both write to
 * the same Hop through a HopContext. on_header must have stored the status before on_body runs,
 * since on_body decides by it whether to drop the body.
 */
#include "cloud/http_transfer.h"

#include <string.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "base/secret_string.h"
#include "cloud/backend_url.h"
#include "cloud/curl_library.h"

namespace halvion {
namespace {

// Holds the cleanup function as a pointer because libcurl is called through CurlLibrary; the
// declared function serves only for its type.
struct CurlDeleter {
  decltype(&curl_easy_cleanup) cleanup;
  void operator()(CURL* handle) const { cleanup(handle); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

// The header list may hold the bearer token: wiped before it is freed.
struct HeaderListDeleter {
  decltype(&curl_slist_free_all) free_all;
  void operator()(curl_slist* list) const {
    for (curl_slist* item = list; item != nullptr; item = item->next) {
      // explicit_bzero, as the compiler may drop a plain memset of memory that is about to be
      // freed.
      explicit_bzero(item->data, strlen(item->data));
    }
    free_all(list);
  }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// curl_slist_append copies the line and returns the head of the list, or null with the old list
// unchanged. The old pointer is therefore released only on success, and released rather than
// freed, since the grown list still contains its nodes.
bool append_header(const CurlLibrary& curl, HeaderList& list, const std::string& line) {
  curl_slist* grown = curl.slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  list.release();
  list.reset(grown);
  return true;
}

// Only libcurl's lower-case http_proxy is read by libcurl itself (the upper-case name can be
// set by a web server's CGI environment); a desktop program honours both.
std::optional<std::string> upper_case_http_proxy(const std::string& url) {
  // An http_proxy that is set, even to nothing, wins over the upper-case name.
  if (!url.starts_with("http://") || std::getenv("http_proxy") != nullptr) return std::nullopt;
  const char* proxy = std::getenv("HTTP_PROXY");
  // An empty value counts as unset: handed to libcurl, an empty proxy would switch off every proxy
  // from the environment.
  if (proxy == nullptr || *proxy == '\0') return std::nullopt;
  return std::string(proxy);
}

struct Hop {
  CURLcode code = CURLE_OK;
  // Tells a failure before the reply, which ends the whole request, from one inside the body,
  // which still yields a reply.
  bool headers_done = false;
  // Marks the write error that on_body causes on purpose, so it is not taken for a broken
  // connection.
  bool skipped_401_body = false;
  long status = 0;
  std::string redirect_url;
  HttpReply reply;
};

// Points at locals of perform_hop, so it is valid only while that hop runs.
struct HopContext {
  const CurlLibrary* curl = nullptr;
  CURL* handle = nullptr;
  Hop* hop = nullptr;
  bool skip_body_of_401 = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* context = static_cast<HopContext*>(user);
  const size_t length = size * count;
  // The blank line that ends a header block: a final status (not 1xx) means the reply's
  // head is complete.
  if (length <= 2 && (length == 0 || data[0] == '\r' || data[0] == '\n')) {
    long status = 0;
    context->curl->easy_getinfo(context->handle, CURLINFO_RESPONSE_CODE, &status);
    // After "100 Continue" the block's blank line arrives with status 100 and is passed over; the
    // 200 block that follows sets the flag.
    if (status >= 200) {
      context->hop->headers_done = true;
      context->hop->status = status;
    }
  }
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* context = static_cast<HopContext*>(user);
  const size_t length = size * count;
  if (context->skip_body_of_401 && context->hop->status == 401) {
    context->hop->skipped_401_body = true;
    // Any count other than `length` makes libcurl stop with CURLE_WRITE_ERROR.
    return 0;  // ends the transfer: the body is not wanted
  }
  context->hop->reply.body.append(data, length);
  return length;
}

const char* method_name(HttpMethod method) {
  switch (method) {
    case HttpMethod::get: return "GET";
    case HttpMethod::post: return "POST";
    case HttpMethod::patch: return "PATCH";
  }
  return "GET";
}

using Clock = std::chrono::steady_clock;

Clock::time_point request_deadline(const HttpRequest& request, const HttpClientOptions& options) {
  const std::size_t body_bytes = request.json_body ? request.json_body->size() : 0;
  const auto per_second =
      static_cast<std::size_t>(std::max(1L, options.body_bytes_per_extra_second));
  // Whole units only: a body of 1 MiB adds 1048576 / 65536 = 16 seconds to the 60, one of 60 KiB
  // adds none. The divisor is held at 1 or more, so an option of 0 cannot divide by zero.
  return Clock::now() + std::chrono::seconds(options.total_timeout_seconds) +
         std::chrono::seconds(body_bytes / per_second);
}

// libcurl keeps pointers to the URL handle, the header list and the body instead of copying them,
// so `url`, `headers` and `request` must stay unchanged until easy_perform returns.
Hop perform_hop(const CurlLibrary& curl, const HttpRequest& request, const CloudUrl& url,
                bool send_token, const HttpClientOptions& options, Clock::time_point deadline) {
  Hop hop;
  hop.reply.url = request.url;
  CurlHandle handle(curl.easy_init(), CurlDeleter{curl.easy_cleanup});
  if (!handle) {
    hop.code = CURLE_FAILED_INIT;
    return hop;
  }
  CURL* h = handle.get();
  HopContext context{&curl, h, &hop, request.skip_body_of_401};
  HeaderList headers(nullptr, HeaderListDeleter{curl.slist_free_all});
  // A header name with nothing after the colon removes the header that libcurl would add by itself
  // for larger bodies.
  bool built = append_header(curl, headers, "Expect:");
  if (send_token && request.bearer_token) {
    std::string line = "Authorization: Bearer ";
    line += *request.bearer_token;
    built = built && append_header(curl, headers, line);
    // The list has its own copy by now, which its deleter wipes; this one is wiped whether or not
    // the append worked.
    wipe_text(line);
  }
  const bool has_body = request.method != HttpMethod::get && request.json_body.has_value();
  if (has_body) built = built && append_header(curl, headers, "Content-Type: application/json");
  // Without this stop, a failed append would send the request without its token or content type.
  if (!built) {
    hop.code = CURLE_OUT_OF_MEMORY;
    return hop;
  }
  // The handle the rule checked, not the text again: the connection goes where the check looked.
  curl.easy_setopt(h, CURLOPT_CURLU, url.handle.get());
  curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect libcurl followed itself would skip the URL rule and the origin test made between
  // hops.
  curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT, options.connect_timeout_seconds);
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl.easy_setopt(h, CURLOPT_LOW_SPEED_TIME, options.low_speed_seconds);
  // What is left of the whole request's time; at least a millisecond, as 0 means no limit.
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  // A deadline already past gives a negative rest, which becomes 1 ms and fails the hop at once.
  curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<decltype(left)>(left, 1)));
  if (!options.ca_file.empty()) curl.easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
  const std::optional<std::string> proxy = upper_case_http_proxy(request.url);
  if (proxy) curl.easy_setopt(h, CURLOPT_PROXY, proxy->c_str());
  curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  // Changes only the method word; CURLOPT_POST below is what makes libcurl send the body.
  if (request.method == HttpMethod::patch) curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, "PATCH");
  if (has_body) {
    curl.easy_setopt(h, CURLOPT_POST, 1L);
    // With the size given, the body is not measured as a C string and may hold NUL bytes.
    curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.json_body->size()));
    curl.easy_setopt(h, CURLOPT_POSTFIELDS, request.json_body->data());
  } else if (request.method != HttpMethod::get) {
    curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, method_name(request.method));
  }
  curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl.easy_setopt(h, CURLOPT_HEADERDATA, &context);
  curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl.easy_setopt(h, CURLOPT_WRITEDATA, &context);

  hop.code = curl.easy_perform(h);
  // Taken from on_header, so it stays 0 when no final header block arrived.
  hop.reply.status = hop.status;
  char* content_type = nullptr;
  if (curl.easy_getinfo(h, CURLINFO_CONTENT_TYPE, &content_type) == CURLE_OK && content_type) {
    // The text belongs to the handle and is copied before the handle is cleaned up.
    hop.reply.content_type = content_type;
  }
  char* location = nullptr;
  // With following switched off, this is the target libcurl would have gone to, a relative
  // Location already made absolute.
  if (curl.easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
    hop.redirect_url = location;
  }
  return hop;
}

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The same curl code means different things by hop: on the first, the caller's URL is unusable;
// later, the redirect's target is. Everything else, timeouts and a failed handle included, counts
// as sending.
HttpTransferFailure failure_before_reply(CURLcode code, const std::string& url, bool first_hop) {
  if (first_hop && (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL)) {
    return {HttpFailureKind::builder, {}};
  }
  if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL ||
      code == CURLE_TOO_MANY_REDIRECTS) {
    return {HttpFailureKind::redirect, url};
  }
  return {HttpFailureKind::sending, url};
}

}  // namespace

std::string describe_http_failure(const HttpTransferFailure& failure) {
  const char* text = "error sending request";
  switch (failure.kind) {
    case HttpFailureKind::builder: return "builder error";
    case HttpFailureKind::sending: text = "error sending request"; break;
    case HttpFailureKind::redirect: text = "error following redirect"; break;
    case HttpFailureKind::body: text = "request or response body error"; break;
    case HttpFailureKind::decoding: text = "error decoding response body"; break;
  }
  if (failure.url.empty()) return text;
  return std::string(text) + " for url (" + failure.url + ")";
}

HttpOutcome perform_http_request(const HttpRequest& request, const HttpClientOptions& options) {
  const Result<const CurlLibrary*> library = curl_library();
  if (!library.ok()) return HttpTransferFailure{HttpFailureKind::sending, request.url};
  const CurlLibrary& curl = **library;
  // The back end's URL passed the setting's rule when it was stored; a user name, a password or
  // a backslash before the path are refused here too, whatever URL a caller gives.
  Result<CloudUrl> first = parse_cloud_url(request.url);
  if (!first.ok() || !cloud_url_form_refusal(*first).empty()) {
    return HttpTransferFailure{HttpFailureKind::builder, {}};
  }
  // Copied before `first` is moved from below.
  const std::string first_origin = first->origin;
  const Clock::time_point deadline = request_deadline(request, options);
  // The copy's token is still a view of the caller's text, which must live until this function
  // returns.
  HttpRequest current = request;
  CloudUrl current_url = std::move(*first);
  for (int redirects = 0;; ++redirects) {
    // Compared with the first origin, not the hop before: a chain that leaves and comes back gets
    // the token again on its return.
    const bool same_origin = current_url.origin == first_origin;
    Hop hop = perform_hop(curl, current, current_url, same_origin, options, deadline);
    if (!hop.headers_done) return failure_before_reply(hop.code, current.url, redirects == 0);
    // A time limit reached inside the body also lands here, and the caller gets the partial reply
    // instead of a failure.
    if (hop.code != CURLE_OK && !hop.skipped_401_body) hop.reply.body_complete = false;
    // Other 3xx statuses, such as 304, and redirects without a target are handed back as ordinary
    // replies.
    if (!is_followed_redirect(hop.status) || hop.redirect_url.empty()) {
      return std::move(hop.reply);
    }
    // Each hop is read by the same parser and held to the same rule as the setting.
    Result<CloudUrl> next = parse_cloud_url(hop.redirect_url);
    // With a limit of 10, redirects 0 to 9 are followed, so at most eleven requests are made; a
    // redirect in the eleventh reply fails. The failure names the URL that redirected, not the
    // target.
    if (redirects >= options.max_redirects || !next.ok() || !cloud_url_refusal(*next).empty()) {
      return HttpTransferFailure{HttpFailureKind::redirect, current.url};
    }
    current_url = std::move(*next);
    current.url = hop.redirect_url;
    // A GET needs no change, and dropping the body also drops the Content-Type header on the next
    // hop.
    if (hop.status != 307 && hop.status != 308 && current.method != HttpMethod::get) {
      current.method = HttpMethod::get;
      current.json_body.reset();
    }
  }
}

}  // namespace halvion
