// The per-user credential store the program keeps its secrets in: generic credentials, each
// named by a target text, holding a comment and a blob of bytes. Writing a target creates or
// replaces its credential as a whole; reading one that does not exist, or deleting it, fails
// with the distinct code kCredentialStoreNotFound, which callers usually treat as "no secret"
// and "nothing to do". Every other failure carries a numeric code from the table below and the
// underlying library's description (which never contains a secret).
//
// The codes reuse the values of the system error codes the same failures have on the desktop
// platform the program first ran on, so that a code a user reports means the same thing on
// every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "base/secret_string.h"

namespace halvion {

// No credential with that target exists.
inline constexpr std::uint32_t kCredentialStoreNotFound = 1168;
// The target or the comment cannot be stored (empty, not UTF-8, holds a NUL character).
inline constexpr std::uint32_t kCredentialStoreInvalidParameter = 87;
// The store is locked; nothing can be read, written or deleted until the user unlocks it.
inline constexpr std::uint32_t kCredentialStoreLocked = 5;
// There is no store to talk to: no session bus, no secret service, no default collection.
inline constexpr std::uint32_t kCredentialStoreUnavailable = 1312;
// The store did not answer in time.
inline constexpr std::uint32_t kCredentialStoreTimeout = 1460;
// Any other failure of the store.
inline constexpr std::uint32_t kCredentialStoreInternalError = 1359;

struct CredentialStoreError {
  std::uint32_t code = kCredentialStoreInternalError;
  std::string detail;  // for diagnostics; user-facing texts show the code

  bool not_found() const { return code == kCredentialStoreNotFound; }
};

// One generic credential. The blob wipes itself when the credential goes away, which is all
// the freeing a caller has to do.
struct GenericCredential {
  std::string target;
  std::string comment;
  SecretString blob;
};

// Success, or the failure of a write or a delete.
class [[nodiscard]] CredentialStoreStatus {
 public:
  CredentialStoreStatus() = default;
  CredentialStoreStatus(CredentialStoreError error) : error_(std::move(error)) {}  // NOLINT

  bool ok() const { return !error_.has_value(); }
  const CredentialStoreError& error() const { return *error_; }

 private:
  std::optional<CredentialStoreError> error_;
};

// The credential read, or why there is none.
class [[nodiscard]] CredentialReadResult {
 public:
  CredentialReadResult(GenericCredential credential)  // NOLINT
      : outcome_(std::move(credential)) {}
  CredentialReadResult(CredentialStoreError error) : outcome_(std::move(error)) {}  // NOLINT

  bool ok() const { return std::holds_alternative<GenericCredential>(outcome_); }
  const GenericCredential& value() const { return std::get<GenericCredential>(outcome_); }
  GenericCredential& value() { return std::get<GenericCredential>(outcome_); }
  const CredentialStoreError& error() const { return std::get<CredentialStoreError>(outcome_); }

 private:
  std::variant<GenericCredential, CredentialStoreError> outcome_;
};

// The calls block until the store answers; run them off the UI thread. Implementations keep
// no state between calls that a caller could observe, and may be used from several threads.
class CredentialStore {
 public:
  virtual ~CredentialStore() = default;

  // Creates the credential of `credential.target`, or replaces the existing one in one step
  // (the old credential is never deleted first).
  virtual CredentialStoreStatus write(const GenericCredential& credential) = 0;

  // The credential of `target`; kCredentialStoreNotFound when there is none.
  virtual CredentialReadResult read(std::string_view target) = 0;

  // Deletes the credential of `target`; kCredentialStoreNotFound when there is none.
  virtual CredentialStoreStatus remove(std::string_view target) = 0;
};

}  // namespace halvion
