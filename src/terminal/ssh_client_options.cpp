/*
 * Translates an SshClientConfig into libssh options, one ssh_options_set call after another.
 * apply_ssh_client_config stops at the first refusal, so a session it returns an error for is only
 * partly configured. Lists go in as comma-joined text and numbers through a pointer. The key
 * exchanges are first narrowed to what the library knows, by asking it about each name on a
 * throwaway session; those answers stay in a map shared by the whole process under a mutex.
 */
#include "terminal/ssh_client_options.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "terminal/libssh_handles.h"

namespace halvion {
namespace {

// Markers of extension negotiation and strict key exchange travel in the key-exchange list
// but are no methods; libssh puts its own client markers in.
bool is_protocol_marker(std::string_view name) {
  return name == "ext-info-c" || name == "ext-info-s" || name == "kex-strict-c-v00@openssh.com" ||
         name == "kex-strict-s-v00@openssh.com";
}

// Two names "a" and "b" give "a,b"; an empty list gives an empty text.
std::string comma_joined(const std::vector<std::string>& names) {
  std::string joined;
  for (const std::string& name : names) {
    if (!joined.empty()) joined += ',';
    joined += name;
  }
  return joined;
}

// More seconds than libssh can count in milliseconds: it then waits without limit.
constexpr long kNoTimeLimitSeconds = 4'000'000;

Status set_text_option(ssh_session session, ssh_options_e option, const std::string& value,
                       std::string_view what) {
  // libssh keeps its own copy of the text, so `value` has to live only for this call.
  if (ssh_options_set(session, option, value.c_str()) != SSH_OK) {
    return make_error("SSH client configuration error (" + std::string(what) +
                      "): " + ssh_error_text(session));
  }
  return {};
}

// libssh reads the number through an untyped pointer, so T must be the exact type the option
// expects: bool for PROCESS_CONFIG, 64 bits for REKEY_DATA, 32 bits for REKEY_TIME, long for
// TIMEOUT. Another width would compile and be misread.
template <typename T>
Status set_value_option(ssh_session session, ssh_options_e option, T value,
                        std::string_view what) {
  if (ssh_options_set(session, option, &value) != SSH_OK) {
    return make_error("SSH client configuration error (" + std::string(what) +
                      "): " + ssh_error_text(session));
  }
  return {};
}

}  // namespace

bool libssh_supports_key_exchange(std::string_view name) {
  static std::mutex mutex;
  static std::map<std::string, bool, std::less<>> known;
  // Held during the probe too, so two threads asking about the same new name do not both probe it.
  std::lock_guard lock(mutex);
  if (auto found = known.find(name); found != known.end()) return found->second;
  // libssh refuses a list in which it knows no name; one name alone asks about that name.
  SshSessionHandle probe(ssh_new());
  // The string_view need not end in a null character, so a temporary string supplies one for the C
  // call.
  const bool supported =
      probe && ssh_options_set(probe.get(), SSH_OPTIONS_KEY_EXCHANGE,
                               std::string(name).c_str()) == SSH_OK;
  known.emplace(std::string(name), supported);
  return supported;
}

std::vector<std::string> offered_key_exchanges(const SshClientConfig& config) {
  std::vector<std::string> offered;
  for (const std::string& name : config.key_exchange) {
    // Markers are sorted out first, so the library is never asked about them. The loop keeps the
    // configured order, which is the preference order.
    if (!is_protocol_marker(name) && libssh_supports_key_exchange(name)) offered.push_back(name);
  }
  return offered;
}

Status apply_ssh_client_config(ssh_session session, const SshClientConfig& config) {
  RETURN_IF_ERROR(set_value_option(session, SSH_OPTIONS_PROCESS_CONFIG, false, "config files"));
  // /dev/null reads as an empty file, so no host key is known from there.
  RETURN_IF_ERROR(set_text_option(session, SSH_OPTIONS_KNOWNHOSTS, "/dev/null", "known hosts"));
  RETURN_IF_ERROR(
      set_text_option(session, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null", "known hosts"));
  RETURN_IF_ERROR(set_text_option(session, SSH_OPTIONS_KEY_EXCHANGE,
                                  comma_joined(offered_key_exchanges(config)), "key exchange"));
  RETURN_IF_ERROR(
      set_text_option(session, SSH_OPTIONS_HOSTKEYS, comma_joined(config.host_keys), "host keys"));
  // SSH negotiates each direction separately, so ciphers, MACs and compression are each set twice
  // from one text, client to server and server to client.
  const std::string ciphers = comma_joined(config.ciphers);
  RETURN_IF_ERROR(set_text_option(session, SSH_OPTIONS_CIPHERS_C_S, ciphers, "ciphers"));
  RETURN_IF_ERROR(set_text_option(session, SSH_OPTIONS_CIPHERS_S_C, ciphers, "ciphers"));
  const std::string macs = comma_joined(config.macs);
  RETURN_IF_ERROR(set_text_option(session, SSH_OPTIONS_HMAC_C_S, macs, "MACs"));
  RETURN_IF_ERROR(set_text_option(session, SSH_OPTIONS_HMAC_S_C, macs, "MACs"));
  const std::string compression = comma_joined(config.compression);
  RETURN_IF_ERROR(
      set_text_option(session, SSH_OPTIONS_COMPRESSION_C_S, compression, "compression"));
  RETURN_IF_ERROR(
      set_text_option(session, SSH_OPTIONS_COMPRESSION_S_C, compression, "compression"));
  // The braces fix the width libssh will read and refuse to compile if the field ever becomes
  // wider.
  RETURN_IF_ERROR(set_value_option(session, SSH_OPTIONS_REKEY_DATA,
                                   std::uint64_t{config.rekey_after_bytes}, "re-key data"));
  RETURN_IF_ERROR(set_value_option(session, SSH_OPTIONS_REKEY_TIME,
                                   std::uint32_t{config.rekey_after_seconds}, "re-key time"));
  // Without a configured timeout this passes 4,000,000 seconds: 4,000,000,000 ms, beyond the
  // 2,147,483,647 a 32-bit int holds.
  const long timeout = config.inactivity_timeout_seconds
                           ? static_cast<long>(*config.inactivity_timeout_seconds)
                           : kNoTimeLimitSeconds;
  RETURN_IF_ERROR(set_value_option(session, SSH_OPTIONS_TIMEOUT, timeout, "timeout"));
  return {};
}

}  // namespace halvion
