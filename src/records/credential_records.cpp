#include "records/credential_records.h"

#include <utility>

#include "records/engine/record.h"

namespace halvion {

std::string encode_inventory_credential_record_json(const InventoryCredentialRecord& credential) {
  return record_to_compact_json(credential);
}

std::string encode_inventory_credential_record_list_json(
    const std::vector<InventoryCredentialRecord>& credentials) {
  return record_to_compact_json(credentials);
}

std::string encode_credential_secret_status_json(const CredentialSecretStatus& status) {
  return record_to_compact_json(status);
}

SecretString encode_stored_credential_secret_json(const StoredCredentialSecret& secret) {
  // Room for the keys, the port and every byte escaped as \u00xx, so the buffer never grows
  // (a grown buffer would leave a copy of the password in freed memory).
  constexpr std::size_t kFixedPart = 64;
  std::string out;
  out.reserve(kFixedPart + 6 * (secret.username.size() + secret.password.size()));
  append_record_compact(out, secret);
  return SecretString(std::move(out));
}

Result<StoredCredentialSecret> read_stored_credential_secret_from_bytes(JsonTextInput& in) {
  Result<StoredCredentialSecret> secret = read_record_from_text<StoredCredentialSecret>(in);
  in.wipe_scratch();
  return secret;
}

Result<StoredCredentialSecret> parse_stored_credential_secret_bytes(std::string_view bytes) {
  JsonTextInput in(bytes, JsonInputForm::bytes);
  Result<StoredCredentialSecret> secret = read_stored_credential_secret_from_bytes(in);
  if (!secret.ok()) return secret;
  // A failure here drops the record, whose password wipes itself.
  RETURN_IF_ERROR(in.expect_end());
  return secret;
}

}  // namespace halvion
