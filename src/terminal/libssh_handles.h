// Owners of libssh's C handles, and the copy of a session's last error text.
#pragma once

#include <libssh/libssh.h>

#include <memory>
#include <string>

namespace halvion {

struct SshSessionFree {
  void operator()(ssh_session session) const { ssh_free(session); }
};
struct SshChannelFree {
  void operator()(ssh_channel channel) const { ssh_channel_free(channel); }
};
struct SshKeyFree {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
struct SshEventFree {
  void operator()(ssh_event event) const { ssh_event_free(event); }
};

using SshSessionHandle = std::unique_ptr<ssh_session_struct, SshSessionFree>;
using SshChannelHandle = std::unique_ptr<ssh_channel_struct, SshChannelFree>;
using SshKeyHandle = std::unique_ptr<ssh_key_struct, SshKeyFree>;
using SshEventHandle = std::unique_ptr<ssh_event_struct, SshEventFree>;

// The session's error text, copied before the next call on it can replace it.
inline std::string ssh_error_text(ssh_session session) {
  const char* text = ssh_get_error(session);
  return text ? std::string(text) : std::string();
}

}  // namespace halvion
