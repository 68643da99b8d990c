// Records the terminal sessions hand to the page: the payloads of the events ssh-output,
// ssh-status and ssh-error (also the answer of the connect commands), and the trust state of a
// device's SSH host key. They are only ever written, as compact JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/engine/record_table.h"

namespace halvion {

// Payload of ssh-output: one piece of remote output.
struct TerminalOutputEvent {
  std::string session_id;  // sessionId: "session-" and a number
  std::string data;        // data

  bool operator==(const TerminalOutputEvent&) const = default;
};

constexpr auto describe_record(const TerminalOutputEvent*) {
  using R = TerminalOutputEvent;
  return record_table<R>("TerminalOutputEvent",
                         required_field("sessionId", &R::session_id),
                         required_field("data", &R::data));
}

// Payload of ssh-status and ssh-error, and the answer of the connect commands.
struct TerminalMessageEvent {
  std::string session_id;  // sessionId
  std::string message;     // message

  bool operator==(const TerminalMessageEvent&) const = default;
};

constexpr auto describe_record(const TerminalMessageEvent*) {
  using R = TerminalMessageEvent;
  return record_table<R>("TerminalMessageEvent",
                         required_field("sessionId", &R::session_id),
                         required_field("message", &R::message));
}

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

constexpr auto describe_record(const SshDeviceHostKeyStatus*) {
  using R = SshDeviceHostKeyStatus;
  return record_table<R>("SshDeviceHostKeyStatus",
                         required_field("deviceId", &R::device_id),
                         required_field("hostname", &R::hostname),
                         required_field("host", &R::host),
                         required_field("port", &R::port),
                         required_field("trusted", &R::trusted),
                         optional_field("fingerprint", &R::fingerprint),
                         optional_field("createdAt", &R::created_at),
                         optional_field("updatedAt", &R::updated_at));
}

}  // namespace halvion
