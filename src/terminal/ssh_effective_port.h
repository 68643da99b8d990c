// The port an SSH connect really uses, under which the device's host key is trusted: the
// device's stored port, except that a stored 22 gives way to the port of the login taken from
// the device's credential.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "inventory/local_environment.h"
#include "platform/credential_store.h"

namespace halvion {

using LocalEnvironmentLoader = std::function<LocalEnvironment()>;

// The device port, or `credential_port` when the device port is 22.
std::uint16_t effective_ssh_port(std::uint16_t device_port, std::uint16_t credential_port);

// The port of the credential's login, without reading its password into anything that
// outlives the call: 22 for no id, a blank id or exactly "ask-at-connect"; else the stored
// secret's port (22 when it holds none) or the secret store's error; with no secret stored,
// the legacy lab profile's port for exactly "lab-nokia" when its opt-in is on (the environment
// is loaded only then), else 22.
Result<std::uint16_t> ssh_credential_port(CredentialStore& store,
                                          const std::optional<std::string>& credential_id,
                                          const LocalEnvironmentLoader& load_environment);

}  // namespace halvion
