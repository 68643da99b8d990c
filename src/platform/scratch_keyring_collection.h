// For tests against a real gnome-keyring: a collection of the test's own, made with a known
// password so that the test can lock it and unlock it again without a prompt, and deleted when
// the test ends. Other tests running at the same time in the same keyring keep using the
// unlocked default collection undisturbed.
#pragma once

#include <string>

#include "base/result.h"

namespace halvion {

class ScratchKeyringCollection {
 public:
  // Creates the collection (gnome-keyring only: it uses the daemon's own interface for
  // creating and unlocking with a password).
  static Result<ScratchKeyringCollection> create(const std::string& label);

  ScratchKeyringCollection(ScratchKeyringCollection&& other) noexcept;
  ScratchKeyringCollection& operator=(ScratchKeyringCollection&&) = delete;
  ScratchKeyringCollection(const ScratchKeyringCollection&) = delete;
  ~ScratchKeyringCollection();

  // Its D-Bus object path, for SecretServiceCredentialStore.
  const std::string& path() const { return path_; }

  Status lock();
  Status unlock();

 private:
  explicit ScratchKeyringCollection(std::string path) : path_(std::move(path)) {}
  std::string path_;
};

}  // namespace halvion
