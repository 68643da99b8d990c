// The one writer, reader and deleter of the program's secrets. Each secret is a generic
// credential in the platform credential store, named by its target, whose blob is the compact
// JSON text of a payload record (secret_payload.h). Callers build the target; the operations
// keep no state and take no lock, and they block on the store, so run them off the UI thread.
//
// The failure texts name the desktop keyring, where the user finds these entries; the target
// names ("Ferrow/...") are what stored entries are found by, so they stay as they are.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "base/result.h"
#include "base/secret_string.h"
#include "inventory/secret_payload.h"
#include "platform/credential_store.h"

namespace halvion {

// The cloud installation token's entry (written, read and deleted by the cloud link).
inline constexpr char kCloudInstallationSecretTarget[] = "Ferrow/cloud/installation";
inline constexpr char kCloudInstallationSecretComment[] = "Halvion Cloud installation token";

// Writes `json` (the payload's compact JSON text, or the writer's failure) as the blob of the
// credential `target`, creating or replacing it.
Status credential_manager_write_json(CredentialStore& store, std::string_view target,
                                     std::string_view comment, Result<SecretString> json);

// The blob of `target`: none when the store has no such credential; an error when the store
// fails (a locked keyring included) or the blob is empty.
Result<std::optional<SecretString>> credential_manager_read_json(CredentialStore& store,
                                                                 std::string_view target);

// Creates the credential of `target` or replaces it; the old entry is never deleted first.
template <SecretPayload Payload>
Status credential_manager_write_secret(CredentialStore& store, std::string_view target,
                                       std::string_view comment, const Payload& payload) {
  return credential_manager_write_json(store, target, comment,
                                       SecretPayloadCodec<Payload>::to_json(payload));
}

// No secret, the payload, or an error text.
template <SecretPayload Payload>
Result<std::optional<Payload>> credential_manager_read_secret(CredentialStore& store,
                                                              std::string_view target) {
  ASSIGN_OR_RETURN(std::optional<SecretString> json, credential_manager_read_json(store, target));
  if (!json) return std::optional<Payload>();
  Result<Payload> payload = SecretPayloadCodec<Payload>::from_json(json->view());
  if (!payload.ok()) {
    return make_error("Stored credential payload is invalid: " + payload.error());
  }
  return std::optional<Payload>(std::move(payload).value());
}

// Whether a credential of `target` exists, whatever its blob holds (an empty or damaged one
// too); an error when the store fails.
Result<bool> credential_manager_entry_exists(CredentialStore& store, std::string_view target);

// Deletes the credential of `target`; a missing one is no error.
Status credential_manager_delete_secret(CredentialStore& store, std::string_view target);

}  // namespace halvion
