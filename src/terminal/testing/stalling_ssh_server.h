// Test support: an SSH server on a loopback port, made with libssh's server side in this
// process, that completes the key exchange and then leaves one later step unanswered, as a
// device does whose login waits on a slow AAA server or a push approval, or whose session
// channel never opens. It serves one connection and knows its host key's fingerprint.
#pragma once

#include <libssh/libssh.h>
#include <libssh/server.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include "terminal/libssh_handles.h"
#include "terminal/ssh_host_key_fingerprint.h"
#include "terminal/testing/scripted_peer.h"

namespace halvion::testing {

class StallingSshServer {
 public:
  // login: the password login is never answered. channel: the login succeeds, the session
  // channel's opening is never answered.
  enum class Stall { login, channel };

  explicit StallingSshServer(Stall stall) : stall_(stall), bind_(ssh_bind_new()) {
    ssh_key key = nullptr;
    if (!bind_ || ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &key) != SSH_OK) {
      throw std::runtime_error("no server key");
    }
    unsigned char* hash = nullptr;
    size_t length = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != 0 ||
        length != fingerprint_.sha256.size()) {
      ssh_key_free(key);
      throw std::runtime_error("no fingerprint");
    }
    std::copy(hash, hash + length, fingerprint_.sha256.begin());
    ssh_clean_pubkey_hash(&hash);
    // The bind owns the key from here on.
    ssh_bind_options_set(bind_.get(), SSH_BIND_OPTIONS_IMPORT_KEY, key);
    worker_ = std::thread([this] { serve(); });
  }
  ~StallingSshServer() {
    stopping_ = true;
    listener_.stop();
    worker_.join();
  }
  StallingSshServer(const StallingSshServer&) = delete;
  StallingSshServer& operator=(const StallingSshServer&) = delete;

  std::uint16_t port() const { return listener_.port(); }
  const SshHostKeyFingerprint& fingerprint() const { return fingerprint_; }
  // Whether the step the server leaves unanswered was asked for.
  bool stalled() const { return stalled_; }

 private:
  struct BindFree {
    void operator()(ssh_bind bind) const { ssh_bind_free(bind); }
  };

  void serve() {
    const int fd = listener_.accept_one();
    if (fd < 0) return;
    SshSessionHandle session(ssh_new());
    // libssh closes the connection with the session.
    if (!session || ssh_bind_accept_fd(bind_.get(), session.get(), fd) != SSH_OK ||
        ssh_handle_key_exchange(session.get()) != SSH_OK) {
      return;
    }
    while (!stopping_) {
      ssh_message message = ssh_message_get(session.get());
      if (message == nullptr) {
        // libssh's own wait for a message ends after a while; the client may still be there.
        if (ssh_is_connected(session.get())) continue;
        return;
      }
      answer(message);
      ssh_message_free(message);
    }
  }

  void answer(ssh_message message) {
    const int type = ssh_message_type(message);
    if (type == SSH_REQUEST_AUTH && ssh_message_subtype(message) == SSH_AUTH_METHOD_PASSWORD) {
      if (stall_ == Stall::login) {
        stalled_ = true;
        return;
      }
      ssh_message_auth_reply_success(message, 0);
      return;
    }
    if (type == SSH_REQUEST_CHANNEL_OPEN && stall_ == Stall::channel) {
      stalled_ = true;
      return;
    }
    ssh_message_reply_default(message);
  }

  const Stall stall_;
  std::unique_ptr<ssh_bind_struct, BindFree> bind_;
  SshHostKeyFingerprint fingerprint_;
  OneConnectionListener listener_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> stalled_{false};
  std::thread worker_;
};

}  // namespace halvion::testing
