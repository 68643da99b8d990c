// Test support: writes a keyring entry under an SSH login's target as the program would (its
// comment included) but with any blob at all, for the tests that need entries the program
// would never write, or a login in a keyring it cannot reach.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/secret_string.h"
#include "platform/credential_store.h"

namespace halvion::testing {

inline void write_raw_login_entry(CredentialStore& store, const std::string& target,
                                  std::string_view blob) {
  GenericCredential credential;
  credential.target = target;
  credential.comment = "Ferrow SSH credential";
  credential.blob = SecretString(blob);
  ASSERT_TRUE(store.write(credential).ok());
}

}  // namespace halvion::testing
