// Records the terminal sessions hand to the page: the payloads of the events ssh-output,
// ssh-status and ssh-error (also the answer of the connect commands), and the trust state of a
// device's SSH host key. They are only ever written, as compact JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace halvion {

// Payload of ssh-output: one piece of remote output.
struct TerminalOutputEvent {
  std::string session_id;  // sessionId: "session-" and a number
  std::string data;        // data

  bool operator==(const TerminalOutputEvent&) const = default;
};

// Payload of ssh-status and ssh-error, and the answer of the connect commands.
struct TerminalMessageEvent {
  std::string session_id;  // sessionId
  std::string message;     // message

  bool operator==(const TerminalMessageEvent&) const = default;
};

// Answer of ssh_get_device_host_key.
struct SshDeviceHostKeyStatus {
  std::string device_id;                  // deviceId
  std::string hostname;                   // hostname
  std::string host;                       // host: address the key is stored under
  std::uint16_t port = 0;                 // port the key is stored under
  bool trusted = false;                   // a key is stored for host and port
  std::optional<std::string> fingerprint; // null when no key is stored
  std::optional<std::string> created_at;  // createdAt
  std::optional<std::string> updated_at;  // updatedAt

  bool operator==(const SshDeviceHostKeyStatus&) const = default;
};

}  // namespace halvion
