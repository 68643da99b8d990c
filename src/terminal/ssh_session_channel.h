// What an SSH session's task needs of its channel, so that the task's loop runs the same over
// libssh (libssh_session_channel.h) and over a scripted channel in tests: the next message the
// remote side sent, without waiting; sending data as far as the remote's window takes it; the
// window change, end of data and close; and waiting until one of them can go on. A message
// not taken stays in the remote's hands: libssh reads the socket only when asked for one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/async_runtime.h"
#include "base/result.h"

namespace halvion {

struct SshChannelMessage {
  // ended: the channel or the connection went away without an end of data or a close.
  enum class Kind { data, eof, close, ended };
  Kind kind = Kind::data;
  std::string bytes;  // data and extended data (the error stream) alike, one SSH message

  bool operator==(const SshChannelMessage&) const = default;
};

class SshSessionChannel {
 public:
  virtual ~SshSessionChannel() = default;

  // The next message already received, in arrival order; none when nothing waits.
  virtual std::optional<SshChannelMessage> take_message() = 0;
  // Sends the front of `bytes` as far as the remote side takes it now: how many bytes went
  // (0 when its window is full, or when the channel holds back to keep the remote's answers
  // readable), or the library's description of the failure.
  virtual Result<std::size_t> write_some(std::string_view bytes) = 0;
  virtual Status change_size(std::uint32_t cols, std::uint32_t rows) = 0;
  virtual Status send_eof() = 0;
  virtual Status close() = 0;

  // Returns once a message may be there (only when `remote` is true: the task waits for
  // nothing from the remote side while the screen is behind) or more data may be sent, or
  // one of `others` reads as ready.
  virtual Task<void> wait(bool remote, std::vector<int> others) = 0;

  // From another thread, while the task is suspended in wait(): sends as write_some() would
  // and says how many bytes went. None, with nothing sent, when the task is not suspended
  // there (it is about to use the channel itself) or the write failed (the task's own write
  // then meets the failure and reports it). Whatever the write leaves the task to do
  // (messages it read, data the socket did not take yet) ends the wait.
  virtual std::optional<std::size_t> write_during_wait(std::string_view bytes) = 0;
};

}  // namespace halvion
