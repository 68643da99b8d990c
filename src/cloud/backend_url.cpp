/*
 * Parses cloud URLs with libcurl, judges them and stores the one the user enters. Parsing yields
 * lower-case parts and flags, and the refusal functions work on those alone, without reading the
 * text again. A refusal is a text, and an empty one means there is none, so callers test for
 * emptiness. Normalising runs both steps, and storing builds on normalising.
 */
#include "cloud/backend_url.h"

#include <array>
#include <optional>

#include "base/unicode_text.h"
#include "store/settings.h"

namespace halvion {
namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";

// One part of a parsed URL; nullopt when libcurl has none (no user name, say).
std::optional<std::string> url_part(const CurlLibrary& curl, CURLU* url, CURLUPart part,
                                    unsigned flags = 0) {
  char* text = nullptr;
  // libcurl allocates the text it hands out, so it is copied and then released with libcurl's own
  // free.
  if (curl.url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string value(text);
  curl.free(text);
  return value;
}

// Some parsers end the authority at a backslash as at "/", libcurl does not: such a text names
// two hosts, whichever parser reads it.
bool backslash_before_path(std::string_view url) {
  const std::size_t scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  const std::string_view rest = url.substr(scheme_end + 3);
  return rest.substr(0, rest.find_first_of("/?#")).find('\\') != std::string_view::npos;
}

}  // namespace

Result<CloudUrl> parse_cloud_url(std::string_view url) {
  ASSIGN_OR_RETURN(const CurlLibrary* library, curl_library());
  const CurlLibrary& curl = *library;
  CloudUrl parsed{new_curl_url(curl)};
  const std::string text(url);
  // With flags 0 libcurl does not guess a missing scheme, so "cloud.example.com" is an error here.
  if (!parsed.handle ||
      curl.url_set(parsed.handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return make_error(kBackendUrlUnreadable);
  }
  CURLU* handle = parsed.handle.get();
  std::optional<std::string> scheme = url_part(curl, handle, CURLUPART_SCHEME);
  std::optional<std::string> host = url_part(curl, handle, CURLUPART_HOST);
  std::optional<std::string> port = url_part(curl, handle, CURLUPART_PORT, CURLU_DEFAULT_PORT);
  if (!scheme || !host || !port || host->empty()) return make_error(kBackendUrlUnreadable);
  parsed.scheme = to_ascii_lowercase(*scheme);
  parsed.host = to_ascii_lowercase(*host);
  parsed.origin = parsed.scheme + "://" + parsed.host + ":" + *port;
  parsed.has_credentials = url_part(curl, handle, CURLUPART_USER).has_value() ||
                           url_part(curl, handle, CURLUPART_PASSWORD).has_value() ||
                           url_part(curl, handle, CURLUPART_OPTIONS).has_value();
  parsed.backslash_in_authority = backslash_before_path(url);
  return parsed;
}

bool is_loopback_host(std::string_view host_lowercase) {
  constexpr std::array<std::string_view, 3> kLoopback = {"localhost", "127.0.0.1", "[::1]"};
  for (std::string_view name : kLoopback) {
    if (host_lowercase == name) return true;
  }
  return false;
}

std::string_view cloud_url_form_refusal(const CloudUrl& url) {
  if (url.backslash_in_authority) return kBackendUrlBackslash;
  if (url.has_credentials) return kBackendUrlCredentials;
  return {};
}

std::string_view cloud_url_refusal(const CloudUrl& url) {
  if (const std::string_view form = cloud_url_form_refusal(url); !form.empty()) return form;
  if (url.scheme == "https") return {};
  if (url.scheme == "http" && is_loopback_host(url.host)) return {};
  return url.scheme == "http" ? kBackendUrlPlainHttp : kBackendUrlScheme;
}

bool url_scheme_allowed_for_cloud(std::string_view url) {
  const Result<CloudUrl> parsed = parse_cloud_url(url);
  return parsed.ok() && cloud_url_refusal(*parsed).empty();
}

Result<std::string> normalize_cloud_backend_url(std::string_view text) {
  std::string_view url = trim_unicode_whitespace(text);
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  if (url.empty()) return make_error(kBackendUrlRequired);
  if (!url.starts_with(kHttp) && !url.starts_with(kHttps)) return make_error(kBackendUrlScheme);
  // The text can name two hosts to two parsers: refused before either reads it.
  if (backslash_before_path(url)) return make_error(kBackendUrlBackslash);
  ASSIGN_OR_RETURN(const CloudUrl parsed, parse_cloud_url(url));
  const std::string_view refusal = cloud_url_refusal(parsed);
  if (!refusal.empty()) return make_error(std::string(refusal));
  return std::string(url);
}

Status store_cloud_backend_url(SqliteConnection& connection, std::string_view text) {
  // A refusal returns from here, before the write, so the setting stored earlier stays.
  ASSIGN_OR_RETURN(const std::string url, normalize_cloud_backend_url(text));
  return upsert_setting(connection, kCloudBackendUrlSettingKey, url);
}

}  // namespace halvion
