// Deleting a credential takes its stored login with it, against the real keyring of the test
// session; and a login that cannot be removed keeps the credential, so that a credential
// created later under the same id never inherits it.
#include <gtest/gtest.h>

#include <unistd.h>

#include "inventory/testing/inventory_invoke_fixture.h"
#include "inventory/testing/raw_login_entry.h"
#include "platform/scratch_keyring_collection.h"
#include "platform/secret_service_credential_store.h"

namespace halvion {
namespace {

using testing::answered;
using testing::failed;
using CredentialDeletePeer = testing::InventoryInvokeTest;

// A label of this run only: tests of other runs may share the keyring.
std::string unique_label(const std::string& base) {
  // The process id tells the runs apart and is the same at each call within one run.
  return base + " " + std::to_string(::getpid());
}

// The login is written straight to the store. Its content does not matter to these tests, since
// credential_delete_unused names the entry by its target and does not look at the blob.
void store_login(CredentialStore& store, const std::string& target) {
  testing::write_raw_login_entry(store, target,
                                 R"({"username":"admin","password":"old secret","port":22})");
}

// Only "not found" counts as having no secret. Any other store error fails the test, or a locked
// keyring would pass for an empty one.
bool has_secret(CredentialStore& store, const std::string& target) {
  CredentialReadResult read = store.read(target);
  EXPECT_TRUE(read.ok() || read.error().not_found()) << read.error().detail;
  return read.ok();
}

TEST_F(CredentialDeletePeer, DeletesTheRowAndItsLoginSoARecreatedIdStartsEmpty) {
  SecretServiceCredentialStore keyring;
  const std::string label = unique_label("Delete Me");
  testing::InvokeAnswer first = invoke("credential_create", R"({"label":")" + label + R"("})");
  ASSERT_TRUE(first.ok) << first.text;
  // Worked out the way the slug is made: in process 4321 the label "Delete Me 4321" gives
  // "delete-me-4321".
  const std::string id = "delete-me-" + std::to_string(::getpid());
  const std::string target = "Ferrow/ssh/" + id;
  // Confirms the id before a login is stored under it; with another id the deletion below would
  // act on a different target.
  ASSERT_NE(first.text.find(R"("id":")" + id + "\""), std::string::npos) << first.text;
  store_login(keyring, target);

  // The second create must get the same id again. Had the row stayed, it would get one ending in
  // "-2".
  const auto answers = invoke({
      {"credential_delete_unused", R"({"credentialId":")" + id + R"("})"},
      {"credential_create", R"({"label":")" + label + R"("})"},
  });
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], answered("null"));
  EXPECT_NE(answers[1].text.find(R"("id":")" + id + "\""), std::string::npos) << answers[1].text;
  // The new row points at the same target, so an entry left in the keyring would become its login.
  EXPECT_FALSE(has_secret(keyring, target));
  (void)keyring.remove(target);
}

TEST_F(CredentialDeletePeer, AnUnusedPlaceholderWithoutALoginCanBeDeleted) {
  // Deletion asks the keyring for the target built from the id, not for this secret_ref. It finds
  // no entry there, which counts as success.
  run_sql(
      "INSERT INTO credentials (id, label, auth_type, secret_ref, source) "
      "VALUES ('imported-x', 'imported-x', 'unknown', 'imported-x', 'import')");
  const auto answers = invoke({
      {"inventory_list_credentials"},
      {"credential_delete_unused", R"({"credentialId":"imported-x"})"},
  });
  ASSERT_EQ(answers.size(), 2u);
  // Sorted keys put canDelete right before id, so one substring checks both for the same row.
  EXPECT_NE(answers[0].text.find(R"("canDelete":true,"id":"imported-x")"),
            std::string::npos) << answers[0].text;
  EXPECT_EQ(answers[1], answered("null"));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM credentials WHERE id = 'imported-x'"),
            (std::vector<std::string>{"0"}));
}

TEST_F(CredentialDeletePeer, ALoginThatCannotBeRemovedKeepsTheCredential) {
  // A collection of the test's own can be locked without locking the logins of other tests.
  auto collection = ScratchKeyringCollection::create("Halvion credential delete test");
  ASSERT_TRUE(collection.ok()) << collection.error();
  // This store is bound to the scratch collection. The command is given no path, yet it reaches
  // the same entry by its target, as the later deletion shows.
  SecretServiceCredentialStore scratch(collection->path());
  const std::string id = "locked-" + std::to_string(::getpid());
  const std::string target = "Ferrow/ssh/" + id;
  run_sql("INSERT INTO credentials (id, label, auth_type, secret_ref, source) VALUES ('" + id +
          "', 'Locked', 'stored-password', '" + target + "', 'user')");
  store_login(scratch, target);
  ASSERT_TRUE(collection->lock().ok());

  // The 5 is the store's error code. It is not the "not found" case, so the command returns before
  // it deletes the row.
  EXPECT_EQ(invoke("credential_delete_unused", R"({"credentialId":")" + id + R"("})"),
            failed("Desktop keyring delete failed for " + target + ": 5"));
  EXPECT_EQ(rows("SELECT id FROM credentials WHERE id = '" + id + "'"),
            (std::vector<std::string>{id}));

  // Has to come before the look at the login, because reading from a locked collection is an error
  // and would fail has_secret.
  ASSERT_TRUE(collection->unlock().ok());
  EXPECT_TRUE(has_secret(scratch, target));
  // The same call now succeeds, so a refused deletion leaves nothing behind that blocks a retry.
  EXPECT_EQ(invoke("credential_delete_unused", R"({"credentialId":")" + id + R"("})"),
            answered("null"));
  EXPECT_FALSE(has_secret(scratch, target));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM credentials WHERE id = '" + id + "'"),
            (std::vector<std::string>{"0"}));
}

}  // namespace
}  // namespace halvion
