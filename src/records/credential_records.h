// Credential metadata as the page sees it, the SSH login kept in the secret store, and whether
// that login is stored. StoredCredentialSecret is the one record here that is also read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvion {

struct InventoryCredentialRecord {
  std::string id;
  std::string label;
  std::string auth_type;   // authType
  std::string secret_ref;  // secretRef
  std::string source;
  std::int64_t used_count = 0;  // usedCount: devices that name this credential
  bool can_delete = false;      // canDelete

  bool operator==(const InventoryCredentialRecord&) const = default;
};

// The payload of the secret-store entry "Ferrow/ssh/{credential id}": compact JSON in UTF-8.
struct StoredCredentialSecret {
  std::string username;              // required
  std::string password;              // required; never shown in an error text
  std::optional<std::uint16_t> port; // optional (null or left out: no port), not defaulted

  bool operator==(const StoredCredentialSecret&) const = default;
};

struct CredentialSecretStatus {
  std::string credential_id;  // credentialId
  std::string target;         // "Ferrow/ssh/" and the id
  bool available = false;     // a login is stored under target
  std::string source;         // "windows-credential-manager"

  bool operator==(const CredentialSecretStatus&) const = default;
};

}  // namespace halvion
