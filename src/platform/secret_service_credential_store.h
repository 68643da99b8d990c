// The credential store over the desktop's Secret Service (gnome-keyring, KWallet and others),
// through libsecret. Each credential is one item of a schema of our own whose one attribute is
// the target; the item's label is the comment and its secret the blob.
//
// The Secret Service answers a search in a locked collection exactly as it answers a search
// that found nothing, and it would pop up an unlock prompt for a write. So every call checks
// whether the collection (and any item found) is locked and then fails with
// kCredentialStoreLocked, without prompting: a locked store never reads as "no secret", and a
// background command never waits on a dialog nobody sees.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/credential_store.h"

namespace halvion {

// The schema name and attribute of our items, as other tools (secret-tool, Seahorse) see them.
inline constexpr char kGenericCredentialSchemaName[] = "com.ferrow.app.GenericCredential";
inline constexpr char kGenericCredentialTargetAttribute[] = "target";

class SecretServiceCredentialStore final : public CredentialStore {
 public:
  // Writes into the service's default collection (the login keyring).
  SecretServiceCredentialStore() = default;
  // Writes into the collection at this D-Bus object path instead. Reads and deletes find a
  // target in any collection, as a lookup through the service does.
  explicit SecretServiceCredentialStore(std::string collection_path)
      : collection_path_(std::move(collection_path)) {}

  CredentialStoreStatus write(const GenericCredential& credential) override;
  CredentialReadResult read(std::string_view target) override;
  CredentialStoreStatus remove(std::string_view target) override;

 private:
  std::optional<std::string> collection_path_;
};

}  // namespace halvion
