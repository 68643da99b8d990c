// The cloud back end's base URL: how a URL the user enters is normalised and checked before it
// is stored as the `cloud.backend_url` setting, and the loopback rule that keeps the bearer
// token off plain http anywhere but on this machine.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

inline constexpr char kBackendUrlRequired[] = "Backend URL is required.";
inline constexpr char kBackendUrlScheme[] = "Backend URL must start with http:// or https://.";
inline constexpr char kBackendUrlPlainHttp[] =
    "Backend URL must start with https:// unless its host is localhost, 127.0.0.1 or [::1].";

// The host of an absolute http(s) URL: the authority without userinfo and port, ASCII
// lower-cased ("[::1]" keeps its brackets). Empty when there is no authority.
std::string url_host_lowercase(std::string_view url);

// localhost, 127.0.0.1 or [::1].
bool is_loopback_host(std::string_view host_lowercase);

// Whether a request may go to `url` in plain text: https always, http only to a loopback host.
bool url_scheme_allowed_for_cloud(std::string_view url);

// Trims Unicode white space, removes every trailing "/", then requires "http://" or
// "https://" (letter case as written) and, for http, a loopback host.
Result<std::string> normalize_cloud_backend_url(std::string_view text);

// Normalises `text` and stores it as `cloud.backend_url`.
Status store_cloud_backend_url(SqliteConnection& connection, std::string_view text);

}  // namespace halvion
