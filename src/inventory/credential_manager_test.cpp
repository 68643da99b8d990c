// Runs against the gnome-keyring of the private D-Bus session that scripts/with-test-env
// starts (label peer).
#include "inventory/credential_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/scratch_keyring_collection.h"
#include "platform/secret_service_credential_store.h"

namespace halvion {

// A payload record of the tests' own, with a deliberately tiny JSON form.
struct NotePayload {
  std::string text;
};

// Fits NotePayload to the manager's templates. The form is strict, with one key and no escapes, so
// that the tests can provoke a failing writer and a failing reader at will.
template <>
struct SecretPayloadCodec<NotePayload> {
  static Result<SecretString> to_json(const NotePayload& note) {
    // A quote would need an escape, which this form does not have.
    if (note.text.find('"') != std::string::npos) return make_error("cannot write a quote");
    return SecretString("{\"text\":\"" + note.text + "\"}");
  }
  static Result<NotePayload> from_json(std::string_view bytes) {
    constexpr std::string_view open = "{\"text\":\"", close = "\"}";
    // The length test keeps the opening and closing parts from sharing characters. They take 9 and
    // 2, so 11 is the shortest note, one with empty text. The 10 characters {"text":"} would pass
    // both other tests with a single quote serving twice, and the suffix could then not be
    // removed.
    if (bytes.size() < open.size() + close.size() || !bytes.starts_with(open) ||
        !bytes.ends_with(close)) {
      return make_error("expected a note object");
    }
    bytes.remove_prefix(open.size());
    bytes.remove_suffix(close.size());
    return NotePayload{std::string(bytes)};
  }
};

namespace {

// Folds the three outcomes of a read into one string, so that a single comparison tests any of
// them and a failure prints what came back.
std::string describe(const Result<std::optional<NotePayload>>& read) {
  if (!read.ok()) return read.error();
  return read->has_value() ? "note " + (*read)->text : "no secret";
}

// Goes past the manager and the codec, to store blobs that NotePayload's writer does not make,
// such as an empty or a damaged one.
Status write_raw(CredentialStore& store, const std::string& target, std::string_view blob) {
  GenericCredential credential;
  credential.target = target;
  credential.comment = "raw";
  credential.blob = SecretString(blob);
  CredentialStoreStatus written = store.write(credential);
  if (!written.ok()) return make_error(written.error().detail);
  return ok_status();
}

TEST(CredentialManagerSecret, WritesReadsReplacesAndDeletes) {
  SecretServiceCredentialStore store;
  const std::string target = "Ferrow/ssh/test-round-trip";
  // The target must be free at the start; an entry left under this fixed name would fail the test
  // here.
  EXPECT_EQ(describe(credential_manager_read_secret<NotePayload>(store, target)), "no secret");

  ASSERT_TRUE(credential_manager_write_secret(store, target, "Ferrow SSH credential",
                                              NotePayload{"first"}).ok());
  // Reads from the store itself, because the manager's read gives back neither the comment nor the
  // exact bytes.
  CredentialReadResult raw = store.read(target);
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(raw.value().comment, "Ferrow SSH credential");
  EXPECT_EQ(raw.value().blob.view(), "{\"text\":\"first\"}");

  // No deletion in between: the second write has to replace the blob under the same target.
  ASSERT_TRUE(credential_manager_write_secret(store, target, "Ferrow SSH credential",
                                              NotePayload{"second"}).ok());
  EXPECT_EQ(describe(credential_manager_read_secret<NotePayload>(store, target)), "note second");

  EXPECT_TRUE(credential_manager_delete_secret(store, target).ok());
  EXPECT_EQ(describe(credential_manager_read_secret<NotePayload>(store, target)), "no secret");
  // A missing entry is nothing to delete, not a failure.
  EXPECT_TRUE(credential_manager_delete_secret(store, target).ok());
}

TEST(CredentialManagerSecret, ReportsPayloadsItCannotWriteOrRead) {
  SecretServiceCredentialStore store;
  const std::string target = "Ferrow/ssh/test-bad-payload";

  // The codec refuses the quote, and the read afterwards shows that nothing reached the store.
  Status unwritable = credential_manager_write_secret(store, target, "c", NotePayload{"a\"b"});
  ASSERT_FALSE(unwritable.ok());
  EXPECT_EQ(unwritable.error(), "Could not serialize credential payload: cannot write a quote");
  EXPECT_EQ(describe(credential_manager_read_secret<NotePayload>(store, target)), "no secret");

  // An entry with an empty blob is there but holds no payload, and must not pass for "no secret".
  ASSERT_TRUE(write_raw(store, target, "").ok());
  EXPECT_EQ(describe(credential_manager_read_secret<NotePayload>(store, target)),
            "Stored credential payload is empty: Ferrow/ssh/test-bad-payload");
  // Deleting does not depend on a readable payload, and it frees the target for the next case.
  EXPECT_TRUE(credential_manager_delete_secret(store, target).ok());

  // Starts like a valid note, but the text after it makes the test for the closing part fail, so
  // the reader does not accept a note with a tail.
  ASSERT_TRUE(write_raw(store, target, "{\"text\":\"x\"} trailing").ok());
  EXPECT_EQ(describe(credential_manager_read_secret<NotePayload>(store, target)),
            "Stored credential payload is invalid: expected a note object");
  EXPECT_TRUE(credential_manager_delete_secret(store, target).ok());
  EXPECT_EQ(describe(credential_manager_read_secret<NotePayload>(store, target)), "no secret");
}

TEST(CredentialManagerSecret, ALockedKeyringIsAFailureWithItsCode) {
  auto collection = ScratchKeyringCollection::create("Halvion locked manager test");
  ASSERT_TRUE(collection.ok()) << collection.error();
  SecretServiceCredentialStore store(collection->path());
  const std::string target = "Ferrow/ssh/test-locked";
  // Written while the collection is still open, so that there is an entry the refused write and
  // deletion below could damage.
  ASSERT_TRUE(credential_manager_write_secret(store, target, "c", NotePayload{"kept"}).ok());
  ASSERT_TRUE(collection->lock().ok());

  EXPECT_EQ(describe(credential_manager_read_secret<NotePayload>(store, target)),
            "Desktop keyring read failed for Ferrow/ssh/test-locked: 5");
  // Nothing was stored under this target, yet the answer is the failure and not "no secret": a
  // locked keyring must not be read as an empty one.
  EXPECT_EQ(describe(credential_manager_read_secret<NotePayload>(store, "Ferrow/ssh/test-none")),
            "Desktop keyring read failed for Ferrow/ssh/test-none: 5");
  Status written = credential_manager_write_secret(store, target, "c", NotePayload{"new"});
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.error(), "Desktop keyring write failed for Ferrow/ssh/test-locked: 5");
  // Deletion forgives a missing entry but not a locked store. credential_delete_unused relies on
  // this to keep its row.
  Status deleted = credential_manager_delete_secret(store, target);
  ASSERT_FALSE(deleted.ok());
  EXPECT_EQ(deleted.error(), "Desktop keyring delete failed for Ferrow/ssh/test-locked: 5");

  ASSERT_TRUE(collection->unlock().ok());
  // Both refused operations left the entry alone: the note is still "kept", not "new" and not
  // gone.
  EXPECT_EQ(describe(credential_manager_read_secret<NotePayload>(store, target)), "note kept");
}

}  // namespace
}  // namespace halvion
