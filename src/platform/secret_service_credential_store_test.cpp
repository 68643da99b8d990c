// Runs against the gnome-keyring of the private D-Bus session that scripts/with-test-env
// starts (label peer).
#include "platform/secret_service_credential_store.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/glib_handles.h"
#include "platform/scratch_keyring_collection.h"

namespace halvion {
namespace {

// The blob arrives as a view with its own length, so a std::string holding a NUL byte passes
// whole, while a plain literal ends at its first NUL.
GenericCredential credential(std::string target, std::string comment, std::string_view blob) {
  GenericCredential c;
  c.target = std::move(target);
  c.comment = std::move(comment);
  c.blob = SecretString(blob);
  return c;
}

// Items of our schema with that target, seen through libsecret directly.
int items_with_target(const std::string& target) {
  // Zeroing the schema does two jobs: flags of 0 make libsecret match the schema name as well as
  // the attribute, and the null name after the one attribute set below ends the attribute list.
  SecretSchema schema{};
  schema.name = kGenericCredentialSchemaName;
  schema.attributes[0] = {kGenericCredentialTargetAttribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
  GError* raw = nullptr;
  // SECRET_SEARCH_ALL asks for every match instead of the first, so a duplicate item would show in
  // the count. The attribute names and values are variadic and must end with a null pointer.
  GList* items = secret_password_search_sync(&schema, SECRET_SEARCH_ALL, nullptr, &raw,
                                             kGenericCredentialTargetAttribute, target.c_str(),
                                             nullptr);
  UniqueGError error(raw);
  // The message is streamed only when the check fails, which is when error is not null, so the
  // dereference is never reached without an error.
  EXPECT_EQ(error, nullptr) << error->message;
  // No match comes back as a null list, which has length 0 and may be freed like any other.
  int count = static_cast<int>(g_list_length(items));
  g_list_free_full(items, g_object_unref);
  return count;
}

TEST(SecretServiceCredentialStore, WritesReadsAndReplacesACredential) {
  SecretServiceCredentialStore store;
  const std::string target = "Halvion-test/round-trip";
  // Bytes, not text: a NUL and a byte that is no UTF-8 survive.
  const std::string blob("{\"a\":1}\0\xff tail", 14);

  // The blob's explicit length of 14 is 7 bytes of JSON, the NUL, the 0xff and the 5 bytes of "
  // tail". Without the length the string would end at the NUL and the test would no longer cover
  // binary data.
  ASSERT_TRUE(store.write(credential(target, "First comment", blob)).ok());
  CredentialReadResult read = store.read(target);
  ASSERT_TRUE(read.ok()) << read.error().detail;
  EXPECT_EQ(read.value().target, target);
  EXPECT_EQ(read.value().comment, "First comment");
  EXPECT_EQ(read.value().blob.view(), blob);

  CredentialStoreStatus second = store.write(credential(target, "Second comment", "second"));
  ASSERT_TRUE(second.ok()) << second.error().detail;
  read = store.read(target);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value().comment, "Second comment");
  EXPECT_EQ(read.value().blob.view(), "second");
  // Reading back the second blob does not prove a replacement, since a second item beside the
  // first could give the same answer. Counting the items does.
  EXPECT_EQ(items_with_target(target), 1);

  EXPECT_TRUE(store.remove(target).ok());
  EXPECT_EQ(items_with_target(target), 0);
}

TEST(SecretServiceCredentialStore, ReportsAMissingTargetAsNotFound) {
  SecretServiceCredentialStore store;
  const std::string target = "Halvion-test/never-written";
  CredentialReadResult read = store.read(target);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().code, kCredentialStoreNotFound);

  // Removing what is not there is reported as an error, not passed over as success, so callers can
  // tell the two apart.
  CredentialStoreStatus removed = store.remove(target);
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().code, kCredentialStoreNotFound);

  // Deleted twice: the second delete finds nothing.
  ASSERT_TRUE(store.write(credential(target, "c", "x")).ok());
  EXPECT_TRUE(store.remove(target).ok());
  removed = store.remove(target);
  ASSERT_FALSE(removed.ok());
  EXPECT_EQ(removed.error().code, kCredentialStoreNotFound);
  EXPECT_EQ(store.read(target).error().code, kCredentialStoreNotFound);
}

// One thread writes and removes a target 60 times while this one reads and removes the same
// target, so the item can vanish at any moment of a call. Two outcomes are accepted for a read:
// the whole blob "churn", or kCredentialStoreNotFound. Any other error code fails the test.
TEST(SecretServiceCredentialStore, AConcurrentDeleteReadsAsNotFoundNeverAsAFailure) {
  SecretServiceCredentialStore store;
  const std::string target = "Halvion-test/concurrent";
  std::atomic<bool> done = false;
  std::thread churn([&] {
    for (int i = 0; i < 60; ++i) {
      (void)store.write(credential(target, "c", "churn"));
      (void)store.remove(target);
    }
    // Set after the last round, this is what ends the reading loop below.
    done = true;
  });
  int reads = 0;
  while (!done) {
    CredentialReadResult read = store.read(target);
    ++reads;
    if (read.ok()) {
      EXPECT_EQ(read.value().blob.view(), "churn");
    } else {
      // The checks in this loop are EXPECT, not ASSERT: an ASSERT would return from the test with
      // the thread still joinable, and destroying a joinable std::thread ends the process.
      EXPECT_EQ(read.error().code, kCredentialStoreNotFound) << read.error().detail;
    }
    CredentialStoreStatus removed = store.remove(target);
    if (!removed.ok()) {
      EXPECT_EQ(removed.error().code, kCredentialStoreNotFound) << removed.error().detail;
    }
  }
  churn.join();
  // If the other thread finished before the first read, the loop would have checked nothing, so
  // that run must not pass.
  EXPECT_GT(reads, 0);
}

// A stored credential with no bytes must read as ok with an empty blob, not as
// kCredentialStoreNotFound.
TEST(SecretServiceCredentialStore, KeepsAnEmptyBlobApartFromNoCredential) {
  SecretServiceCredentialStore store;
  const std::string target = "Halvion-test/empty-blob";
  ASSERT_TRUE(store.write(credential(target, "c", "")).ok());
  CredentialReadResult read = store.read(target);
  ASSERT_TRUE(read.ok()) << read.error().detail;
  EXPECT_TRUE(read.value().blob.empty());
  EXPECT_TRUE(store.remove(target).ok());
}

TEST(SecretServiceCredentialStore, DoesNotMatchItemsOfAnotherSchemaOrTarget) {
  SecretServiceCredentialStore store;
  // What `secret-tool store --label=foreign target Halvion-test/foreign` leaves: the same
  // attribute, no schema.
  GError* raw = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &raw);
  ASSERT_NE(service, nullptr);
  UniqueGObject<SecretService> owned_service(service);
  // The table is made without free functions because its key and value are string literals. The
  // casts only satisfy the untyped pointer parameters.
  UniqueGHashTable attributes(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(attributes.get(), const_cast<char*>("target"),
                      const_cast<char*>("Halvion-test/foreign"));
  // A length of -1 tells libsecret that the text is NUL-terminated.
  SecretValue* value = secret_value_new("foreign-secret", -1, "text/plain");
  // GLib wants the error pointer to be null on entry. raw still is, because the service was
  // obtained without an error.
  gboolean stored = secret_service_store_sync(service, nullptr, attributes.get(),
                                              SECRET_COLLECTION_DEFAULT, "foreign", value,
                                              nullptr, &raw);
  secret_value_unref(value);
  UniqueGError error(raw);
  ASSERT_TRUE(stored) << (error ? error->message : "");
  ASSERT_TRUE(store.write(credential("Halvion-test/foreign-prefix", "c", "x")).ok());
  // The first lookup equals the foreign item's target, so only the schema keeps it out. The second
  // is a mere prefix of the target just written, so only a comparison of the whole target keeps it
  // out.
  EXPECT_EQ(store.read("Halvion-test/foreign").error().code, kCredentialStoreNotFound);
  EXPECT_EQ(store.read("Halvion-test/foreign-pre").error().code, kCredentialStoreNotFound);
  EXPECT_TRUE(store.remove("Halvion-test/foreign-prefix").ok());
}

TEST(SecretServiceCredentialStore, RefusesTargetsTheServiceCannotCarry) {
  SecretServiceCredentialStore store;
  // The length 8 keeps the NUL and the three letters after it. The last entry ends in 0xc3, which
  // starts a two-byte UTF-8 sequence that never finishes. D-Bus strings can hold neither.
  const std::string targets[] = {"", std::string("with\0nul", 8), "not utf-8 \xc3"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    CredentialStoreStatus written = store.write(credential(target, "c", "x"));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code, kCredentialStoreInvalidParameter);
    EXPECT_EQ(store.read(target).error().code, kCredentialStoreInvalidParameter);
    EXPECT_EQ(store.remove(target).error().code, kCredentialStoreInvalidParameter);
  }
  // The comment becomes the item's label and is held to the same rule: 0xff occurs nowhere in
  // valid UTF-8. The target here is well formed, so the comment alone causes the refusal.
  CredentialStoreStatus bad_comment =
      store.write(credential("Halvion-test/bad-comment", "\xff", "x"));
  ASSERT_FALSE(bad_comment.ok());
  EXPECT_EQ(bad_comment.error().code, kCredentialStoreInvalidParameter);
}

TEST(SecretServiceCredentialStore, ALockedCollectionFailsInsteadOfReadingAsEmpty) {
  // A collection of its own lets this test lock it without locking the default collection that the
  // other tests write to.
  auto collection = ScratchKeyringCollection::create("Halvion locked test");
  ASSERT_TRUE(collection.ok()) << collection.error();
  SecretServiceCredentialStore store(collection->path());
  const std::string target = "Halvion-test/locked";
  ASSERT_TRUE(store.write(credential(target, "c", "locked-secret")).ok());
  // Reading once before the lock shows that the item can be found, so the failures below come from
  // the lock.
  ASSERT_TRUE(store.read(target).ok());

  ASSERT_TRUE(collection->lock().ok());
  EXPECT_EQ(store.read(target).error().code, kCredentialStoreLocked);
  // A target that was never written also answers locked, since its absence cannot be known until
  // the collection is open.
  EXPECT_EQ(store.read("Halvion-test/locked-never-written").error().code,
            kCredentialStoreLocked);
  EXPECT_EQ(store.remove(target).error().code, kCredentialStoreLocked);
  CredentialStoreStatus written = store.write(credential(target, "c", "new"));
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error().code, kCredentialStoreLocked);

  // Nothing was lost or changed while it was locked.
  ASSERT_TRUE(collection->unlock().ok());
  CredentialReadResult read = store.read(target);
  ASSERT_TRUE(read.ok()) << read.error().detail;
  // The old blob shows that neither the remove nor the write of "new" took effect behind its
  // error.
  EXPECT_EQ(read.value().blob.view(), "locked-secret");
}

TEST(SecretServiceCredentialStoreDeathTest, ReportsAMissingSessionBusAsUnavailable) {
  // A process of its own, so that no secret service connection made by another test exists.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The block runs in the child process, so the changed environment does not reach the other
  // tests. The child reports through its exit code: 0 when read, write and remove all give
  // kCredentialStoreUnavailable, otherwise 1.
  EXPECT_EXIT(
      {
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/halvion-bus", 1);
        unsetenv("DISPLAY");
        SecretServiceCredentialStore store;
        bool all_unavailable =
            store.read("Halvion-test/no-bus").error().code == kCredentialStoreUnavailable &&
            store.write(credential("Halvion-test/no-bus", "c", "x")).error().code ==
                kCredentialStoreUnavailable &&
            store.remove("Halvion-test/no-bus").error().code == kCredentialStoreUnavailable;
        std::exit(all_unavailable ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace halvion
