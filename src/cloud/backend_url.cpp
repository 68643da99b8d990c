#include "cloud/backend_url.h"

#include <array>

#include "base/unicode_text.h"
#include "store/settings.h"

namespace halvion {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

}  // namespace

std::string url_host_lowercase(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return {};
  std::string_view authority = url.substr(scheme_end + 3);
  // A backslash ends the authority too: some parsers read it as "/", and a host we would
  // take for loopback must be the host every parser sees.
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    host = close == std::string_view::npos ? host : host.substr(0, close + 1);
  } else {
    host = host.substr(0, host.find(':'));
  }
  return to_ascii_lowercase(host);
}

bool is_loopback_host(std::string_view host_lowercase) {
  constexpr std::array<std::string_view, 3> kLoopback = {"localhost", "127.0.0.1", "[::1]"};
  for (std::string_view name : kLoopback) {
    if (host_lowercase == name) return true;
  }
  return false;
}

bool url_scheme_allowed_for_cloud(std::string_view url) {
  if (url.starts_with(kHttps)) return true;
  return url.starts_with(kHttp) && is_loopback_host(url_host_lowercase(url));
}

Result<std::string> normalize_cloud_backend_url(std::string_view text) {
  std::string_view url = trim_unicode_whitespace(text);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  if (url.empty()) return make_error(kBackendUrlRequired);
  if (!url.starts_with(kHttp) && !url.starts_with(kHttps)) return make_error(kBackendUrlScheme);
  if (!url_scheme_allowed_for_cloud(url)) return make_error(kBackendUrlPlainHttp);
  return std::string(url);
}

Status store_cloud_backend_url(SqliteConnection& connection, std::string_view text) {
  ASSIGN_OR_RETURN(const std::string url, normalize_cloud_backend_url(text));
  return upsert_setting(connection, kCloudBackendUrlSettingKey, url);
}

}  // namespace halvion
