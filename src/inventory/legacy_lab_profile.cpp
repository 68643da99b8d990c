/*
 * Looks up SSH settings in environment variables named from a prefix, an underscore and a suffix.
 * legacy_ssh_variable_names lists the candidates and first_usable_value picks the first that is
 * not blank, for text values and the port alike. Only the host lookup tests the fallback flag; the
 * value and port lookups read the environment they are given.
 */
#include "inventory/legacy_lab_profile.h"

#include <charconv>

#include "base/unicode_text.h"

namespace halvion {
namespace {

// Names the variable for the error message. With no prefixes it gives just the underscore and
// suffix, such as _HOST.
std::string first_name(std::span<const std::string_view> prefixes, std::string_view suffix) {
  std::string name(prefixes.empty() ? std::string_view() : prefixes.front());
  name += '_';
  name += suffix;
  return name;
}

// Null means that no candidate is set to something other than blanks. Trimming serves only that
// test; the value is returned with its blanks.
const SecretString* first_usable_value(const LocalEnvironment& environment,
                                       std::span<const std::string_view> prefixes,
                                       std::string_view suffix) {
  for (const std::string& name : legacy_ssh_variable_names(prefixes, suffix)) {
    const SecretString* value = environment.find(name);
    if (value != nullptr && !trim_unicode_whitespace(value->view()).empty()) return value;
  }
  return nullptr;
}

// Changes A to Z only, so the result does not depend on the locale and other bytes pass through.
std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

// Off unless the flag holds one of four words, ignoring case and outer blanks: " TRUE " turns it
// on, while 0 or an empty value does not.
bool legacy_credential_fallback_enabled(const LocalEnvironment& environment) {
  const SecretString* flag = environment.find_in_process_environment(kLegacyCredentialFallbackFlag);
  if (flag == nullptr) return false;
  const std::string value = ascii_lower(trim_unicode_whitespace(flag->view()));
  return value == "1" || value == "true" || value == "yes" || value == "on";
}

std::vector<std::string> legacy_ssh_variable_names(std::span<const std::string_view> prefixes,
                                                   std::string_view suffix) {
  std::vector<std::string> names;
  // Prefixes past the second are ignored.
  for (std::size_t i = 0; i < prefixes.size() && i < 2; ++i) {
    std::string name(prefixes[i]);
    name += '_';
    name += suffix;
    names.push_back(std::move(name));
  }
  return names;
}

// The error names only the first candidate, even when a second was tried as well.
Result<SecretString> legacy_ssh_config_value(const LocalEnvironment& environment,
                                             std::span<const std::string_view> prefixes,
                                             std::string_view suffix) {
  const SecretString* value = first_usable_value(environment, prefixes, suffix);
  if (value == nullptr) {
    return make_error("Missing SSH credential config value: " + first_name(prefixes, suffix));
  }
  return *value;
}

// A missing or blank port gives the default, but one that is set and malformed is an error, so a
// typing mistake is not hidden.
Result<std::uint16_t> legacy_ssh_credential_port(const LocalEnvironment& environment,
                                                 std::span<const std::string_view> prefixes) {
  const SecretString* value = first_usable_value(environment, prefixes, "PORT");
  if (value == nullptr) return kDefaultSshPort;
  std::string_view digits = value->view();
  // One leading plus is accepted: +2222 reads as 2222, while ++22 still fails on the second sign.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::uint16_t port = 0;
  const char* end = digits.data() + digits.size();
  // from_chars takes no sign and no blanks, and reports a value past 65535 as out of range.
  auto [stop, error] = std::from_chars(digits.data(), end, port);
  // Parsing must reach the end of the text: 22x yields 22 but stops at the x and is refused.
  if (digits.empty() || error != std::errc() || stop != end) {
    return make_error("Invalid SSH credential port for " +
                      std::string(prefixes.empty() ? std::string_view() : prefixes.front()));
  }
  return port;
}

// The flag is tested before the id, so with the fallback off even an unknown profile gets the
// message about the flag.
Result<std::string> legacy_ssh_profile_host_in(const LocalEnvironment& environment,
                                               std::string_view profile_id) {
  if (!legacy_credential_fallback_enabled(environment)) {
    return make_error("Legacy SSH profile " + std::string(profile_id) + " requires " +
                      kLegacyCredentialFallbackFlag + "=1 for development fallback.");
  }
  if (profile_id != kLegacyLabCredentialId) {
    return make_error("Unknown SSH credential: " + std::string(profile_id));
  }
  ASSIGN_OR_RETURN(SecretString host,
                   legacy_ssh_config_value(environment, kLegacyLabPrefixes, "HOST"));
  return std::string(host.view());
}

// The host comes back as its own string, so it stays valid after the loaded environment is gone.
Result<std::string> legacy_ssh_profile_host(std::string_view profile_id) {
  return legacy_ssh_profile_host_in(load_local_environment(), profile_id);
}

}  // namespace halvion
