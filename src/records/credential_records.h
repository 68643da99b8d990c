// Credential metadata as the page sees it, the SSH login kept in the secret store, and whether
// that login is stored. StoredCredentialSecret is the one record here that is also read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/secret_string.h"
#include "records/engine/record_table.h"
#include "records/json/json_text_input.h"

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

constexpr auto describe_record(const InventoryCredentialRecord*) {
  using R = InventoryCredentialRecord;
  return record_table<R>("InventoryCredentialRecord",
                         required_field("id", &R::id),
                         required_field("label", &R::label),
                         required_field("authType", &R::auth_type),
                         required_field("secretRef", &R::secret_ref),
                         required_field("source", &R::source),
                         required_field("usedCount", &R::used_count),
                         required_field("canDelete", &R::can_delete));
}

// The payload of the secret-store entry "Ferrow/ssh/{credential id}": compact JSON in UTF-8.
// The password wipes itself wherever it goes, and a reading error never quotes it.
struct StoredCredentialSecret {
  std::string username;               // required
  SecretString password;              // required
  std::optional<std::uint16_t> port;  // null or left out: no port (the array form needs it)

  bool operator==(const StoredCredentialSecret&) const = default;
};

constexpr auto describe_record(const StoredCredentialSecret*) {
  using R = StoredCredentialSecret;
  return record_table<R>("StoredCredentialSecret",
                         required_field("username", &R::username),
                         required_field("password", &R::password),
                         optional_field("port", &R::port));
}

struct CredentialSecretStatus {
  std::string credential_id;  // credentialId
  std::string target;         // "Ferrow/ssh/" and the id
  bool available = false;     // a login is stored under target
  std::string source;         // "windows-credential-manager"

  bool operator==(const CredentialSecretStatus&) const = default;
};

constexpr auto describe_record(const CredentialSecretStatus*) {
  using R = CredentialSecretStatus;
  return record_table<R>("CredentialSecretStatus",
                         required_field("credentialId", &R::credential_id),
                         required_field("target", &R::target),
                         required_field("available", &R::available),
                         required_field("source", &R::source));
}

}  // namespace halvion
