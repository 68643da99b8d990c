// What a terminal session's task needs of its connection, SSH (ssh_transport.h) and Telnet
// (telnet_transport.h) alike, so that one loop (session_loop.h) runs both, and a scripted
// connection in tests: what the device sent, without waiting; writing as much as the connection
// takes now; waiting until one of them can go on; and the protocol's resize and hang-up. Only
// the session's own task calls it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/async_runtime.h"
#include "base/result.h"

namespace halvion {

// One piece of what the device sent, or the end of the session the device's side brought.
struct TransportInput {
  enum class Kind { data, end };
  Kind kind = Kind::data;
  // data: bytes for the screen (perhaps none) and bytes the protocol answers with (Telnet's
  // refusals), sent back before anything else is written.
  std::string bytes;
  std::string replies;
  // end: the session's last event, an ssh-status, or an ssh-error when `failed`.
  std::string message;
  bool failed = false;

  // The end, with its last event's text.
  static TransportInput ended(std::string message, bool failed = false) {
    TransportInput end;
    end.kind = Kind::end;
    end.message = std::move(message);
    end.failed = failed;
    return end;
  }

  bool operator==(const TransportInput&) const = default;
};

class SessionTransport {
 public:
  virtual ~SessionTransport() = default;

  // "SSH" or "Telnet": the disconnect's texts are "{name} disconnecting" and "{name}
  // disconnected".
  virtual const char* name() const = 0;

  // What the device sent that is here now, in arrival order; none when nothing is.
  virtual std::optional<TransportInput> read() = 0;
  // Sends the front of `bytes` as far as the connection takes it now: how many went (0 when it
  // takes nothing now), or the session's last error text ("SSH write error: {e}").
  virtual Result<std::size_t> write_some(std::string_view bytes) = 0;
  // Returns once input may be there (asked for with `input`), more may be written (with
  // `output`), or one of `others` reads as ready. It may return with none of them: the caller
  // looks again.
  virtual Task<void> wait(bool input, bool output, std::vector<int> others) = 0;

  // The terminal's new size; an error text for an ssh-error, after which the session goes on.
  virtual Status resize(std::uint32_t cols, std::uint32_t rows) = 0;
  // Ends the session from our side without waiting for the device: the error texts of the steps
  // that failed, in order.
  virtual std::vector<std::string> hang_up() = 0;

  // How many of the bytes write_some took the device has taken itself (acknowledged), as far
  // as the connection tells: a device that takes nothing leaves it where it is, however much
  // room the local buffers still had.
  virtual std::uint64_t delivered() = 0;
  // Whether nothing written, the hang-up included, waits any more to reach the device.
  virtual bool flushed() = 0;
  // The connection closes without delivering what it still holds (a reset): for a device that
  // did not take it in time.
  virtual void abandon() = 0;
};

}  // namespace halvion
