// The cloud back end's base URL: how a URL the user enters is normalised and checked before it
// is stored as the `cloud.backend_url` setting, and the loopback rule that keeps the bearer
// token off plain http anywhere but on this machine. Every URL is read by libcurl's own parser,
// the one that later connects to it, so the host the rule checks is the host the request goes
// to, whatever another parser would make of the text.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "cloud/curl_library.h"
#include "store/sqlite_connection.h"

namespace halvion {

inline constexpr char kBackendUrlRequired[] = "Backend URL is required.";
inline constexpr char kBackendUrlScheme[] = "Backend URL must start with http:// or https://.";
inline constexpr char kBackendUrlPlainHttp[] =
    "Backend URL must start with https:// unless its host is localhost, 127.0.0.1 or [::1].";
inline constexpr char kBackendUrlCredentials[] =
    "Backend URL must not contain a user name or password.";
inline constexpr char kBackendUrlBackslash[] =
    "Backend URL must not contain a backslash before its path.";
inline constexpr char kBackendUrlUnreadable[] = "Backend URL is not a valid URL.";

// A URL as libcurl parsed it. The handle is what a request is made with (CURLOPT_CURLU), so
// the text is parsed once for the check and the connection alike.
struct CloudUrl {
  CurlUrl handle;
  std::string scheme;  // lower case
  std::string host;    // ASCII lower case, "[::1]" with its brackets
  std::string origin;  // "scheme://host:port", the default port filled in
  bool has_credentials = false;         // a user name or a password
  bool backslash_in_authority = false;  // in the text between "//" and the path
};

// The URL as libcurl reads it; an error for a text it does not take as an absolute URL, or
// when the library cannot be loaded.
Result<CloudUrl> parse_cloud_url(std::string_view url);

// localhost, 127.0.0.1 or [::1].
bool is_loopback_host(std::string_view host_lowercase);

// Why no request may go to the URL in any case (one of the texts above), or "": a user name or
// password (libcurl would send them as a Basic header), or a backslash before the path.
std::string_view cloud_url_form_refusal(const CloudUrl& url);

// Why the URL may not be the back end's or a redirect hop's (one of the texts above), or ""
// when it may: no form refusal, and https, or http to a loopback host.
std::string_view cloud_url_refusal(const CloudUrl& url);

// Whether a request may go to `url`: it parses and has no refusal.
bool url_scheme_allowed_for_cloud(std::string_view url);

// Trims Unicode white space, removes every trailing "/", then requires "http://" or
// "https://" (letter case as written) and the rule of `cloud_url_refusal`.
Result<std::string> normalize_cloud_backend_url(std::string_view text);

// Normalises `text` and stores it as `cloud.backend_url`.
Status store_cloud_backend_url(SqliteConnection& connection, std::string_view text);

}  // namespace halvion
