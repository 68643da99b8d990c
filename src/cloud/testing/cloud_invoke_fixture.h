// Test support: the real program through halvion-invoke with the stand-in as its back end and
// the installation secret in the keyring of the test session, cleared before and after each
// test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cloud/installation_secret.h"
#include "cloud_stand_in.h"
#include "inventory/credential_manager.h"
#include "inventory/testing/inventory_invoke_fixture.h"
#include "platform/secret_service_credential_store.h"

namespace halvion::testing {

// The stored token, or "none" when nothing (readable) is stored.
inline std::string stored_installation_token(CredentialStore& store) {
  auto secret = read_cloud_installation_secret(store);
  return secret.ok() && secret->has_value() ? (*secret)->access_token : "none";
}

class CloudInvokeTest : public InventoryInvokeTest {
 protected:
  void SetUp() override {
    (void)store_.remove(kCloudInstallationSecretTarget);
    ASSERT_TRUE(invoke("cloud_config_set",
                       R"({"request":{"backendUrl":")" + cloud_.url() + R"("}})")
                    .ok);
  }
  void TearDown() override { (void)store_.remove(kCloudInstallationSecretTarget); }

  std::string token() { return stored_installation_token(store_); }
  // Pairs the program with a fresh code of the stand-in.
  InvokeAnswer pair_with_stand_in() {
    const std::string code = logged_text(cloud_.control("pairing-codes"), "code");
    return invoke("cloud_installation_pair",
                  R"({"request":{"authorizationCode":")" + code + R"("}})");
  }

  CloudStandIn cloud_;
  SecretServiceCredentialStore store_;
};

}  // namespace halvion::testing
