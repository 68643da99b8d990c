// The legacy lab profile: an opt-in development fallback for the reserved credential
// "lab-nokia", whose user name, password, port and host come from variables of the local
// environment (local_environment.h) named by a prefix, an underscore and a suffix. It is off
// unless FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK switches it on. Error texts name
// variables, never their values.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/secret_string.h"
#include "inventory/local_environment.h"

namespace halvion {

inline constexpr char kLegacyLabCredentialId[] = "lab-nokia";
inline constexpr char kLegacyCredentialFallbackFlag[] =
    "FERROW_ALLOW_INSECURE_LOCAL_CREDENTIAL_FALLBACK";
// Tried in this order for every suffix.
inline constexpr std::array<std::string_view, 2> kLegacyLabPrefixes = {
    "FERROW_CREDENTIAL_LAB_NOKIA", "FERROW_PROFILE_LAB_NOKIA"};
inline constexpr std::uint16_t kDefaultSshPort = 22;

// On when the flag, trimmed and with its ASCII letters lower-cased, is "1", "true", "yes" or
// "on". Only the process environment can switch it on: a ".env.local" file in whatever
// directory the program was started from must not enable clear-text logins by itself (files
// may still supply the profile's values).
bool legacy_credential_fallback_enabled(const LocalEnvironment& environment);

// The first prefix, "_" and the suffix; then the same with the second prefix, if given.
std::vector<std::string> legacy_ssh_variable_names(std::span<const std::string_view> prefixes,
                                                   std::string_view suffix);

// The value of the first of those names that is present and not blank, as stored. None:
// "Missing SSH credential config value: {first prefix}_{suffix}".
Result<SecretString> legacy_ssh_config_value(const LocalEnvironment& environment,
                                             std::span<const std::string_view> prefixes,
                                             std::string_view suffix);

// The "PORT" value chosen the same way: 22 when there is none; otherwise a decimal number
// from 0 to 65535 with an optional leading "+" and nothing else, or
// "Invalid SSH credential port for {first prefix}".
Result<std::uint16_t> legacy_ssh_credential_port(const LocalEnvironment& environment,
                                                 std::span<const std::string_view> prefixes);

// The host the legacy profile connects to.
Result<std::string> legacy_ssh_profile_host(std::string_view profile_id);
Result<std::string> legacy_ssh_profile_host_in(const LocalEnvironment& environment,
                                               std::string_view profile_id);

}  // namespace halvion
