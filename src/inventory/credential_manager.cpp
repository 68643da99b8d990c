/*
 * Moves secrets between the program and the credential store, one blob for each target. Each
 * operation makes at most one store call and turns a store error into a text with the operation,
 * the target and the code. Reading, probing and deleting take a missing target as an ordinary
 * answer. The header's templates go through the JSON functions here, so the size and empty checks
 * hold for every payload type.
 */
#include "inventory/credential_manager.h"

#include <cstdint>
#include <string>

namespace halvion {
namespace {

// The blob's size travels as a 32-bit count.
constexpr std::uint64_t kMaxBlobSize = (std::uint64_t{1} << 32) - 1;

// The store's detail text is left out and only its code is given, as in "Desktop keyring read
// failed for Ferrow/ssh/core: 5".
Error store_failure(const char* operation, std::string_view target,
                    const CredentialStoreError& error) {
  return make_error("Desktop keyring " + std::string(operation) + " failed for " +
                    std::string(target) + ": " + std::to_string(error.code));
}

}  // namespace

Status credential_manager_write_json(CredentialStore& store, std::string_view target,
                                     std::string_view comment, Result<SecretString> json) {
  // A failed writer returns before the store is touched, so an existing entry stays as it was.
  if (!json.ok()) return make_error("Could not serialize credential payload: " + json.error());
  if (json->size() > kMaxBlobSize) return make_error("Credential payload is too large.");
  GenericCredential credential;
  credential.target = std::string(target);
  credential.comment = std::string(comment);
  credential.blob = std::move(json).value();
  CredentialStoreStatus written = store.write(credential);
  if (!written.ok()) return store_failure("write", target, written.error());
  return ok_status();
}

Result<std::optional<SecretString>> credential_manager_read_json(CredentialStore& store,
                                                                 std::string_view target) {
  CredentialReadResult read = store.read(target);
  if (!read.ok()) {
    if (read.error().not_found()) return std::optional<SecretString>();
    return store_failure("read", target, read.error());
  }
  if (read.value().blob.empty()) {
    return make_error("Stored credential payload is empty: " + std::string(target));
  }
  return std::optional<SecretString>(std::move(read.value().blob));
}

Result<bool> credential_manager_entry_exists(CredentialStore& store, std::string_view target) {
  // The blob is dropped without a look, so an empty one still counts as present.
  CredentialReadResult read = store.read(target);
  if (read.ok()) return true;
  if (read.error().not_found()) return false;
  return store_failure("read", target, read.error());
}

Status credential_manager_delete_secret(CredentialStore& store, std::string_view target) {
  CredentialStoreStatus removed = store.remove(target);
  // Letting "not found" pass makes a repeated deletion succeed.
  if (!removed.ok() && !removed.error().not_found()) {
    return store_failure("delete", target, removed.error());
  }
  return ok_status();
}

}  // namespace halvion
