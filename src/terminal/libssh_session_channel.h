// The session channel of an SshConnection as the session task uses it: libssh non-blocking,
// its packets handled when the socket has something, each SSH data message kept on its own.
#pragma once

#include "terminal/libssh_handles.h"
#include "terminal/ssh_connection.h"
#include "terminal/ssh_session_channel.h"

namespace halvion {

class LibsshSessionChannel final : public SshSessionChannel {
 public:
  // Throws std::bad_alloc when libssh cannot make its event context.
  explicit LibsshSessionChannel(SshConnection& connection);
  // Gives the session back to its own poll context before the event goes.
  ~LibsshSessionChannel() override;
  LibsshSessionChannel(const LibsshSessionChannel&) = delete;
  LibsshSessionChannel& operator=(const LibsshSessionChannel&) = delete;

  std::optional<SshChannelMessage> take_message() override;
  Result<std::size_t> write_some(std::string_view bytes) override;
  Status change_size(std::uint32_t cols, std::uint32_t rows) override;
  Status send_eof() override;
  Status close() override;
  Task<void> wait(std::optional<int> other_fd) override;

 private:
  Error library_error() const;

  SshConnection& connection_;
  SshEventHandle event_;
  std::optional<int> watched_other_;
};

}  // namespace halvion
