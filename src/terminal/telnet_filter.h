// Takes the Telnet protocol out of a device's byte stream. The program negotiates one option,
// the window size (NAWS, RFC 1073), and only while it knows the screen's size: asked for it
// (DO NAWS), it agrees once (WILL NAWS) and sends the size at once; told to stop (DONT NAWS), it
// confirms (WONT NAWS). It refuses every other option the device offers (WILL -> DONT) or asks
// for (DO -> WONT), each time anew, ignores the other WONTs and DONTs, drops subnegotiations and
// every other command, and turns an
// escaped 255 (IAC IAC) into one data byte. The state carries a command that one read cut in
// two over to the next read. The NUL of CR NUL, which only marks a bare carriage return
// (RFC 854), is dropped; CR LF and every other byte pass unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "terminal/terminal_size.h"

namespace halvion {

inline constexpr std::uint8_t kTelnetIac = 255;
inline constexpr std::uint8_t kTelnetDont = 254;
inline constexpr std::uint8_t kTelnetDo = 253;
inline constexpr std::uint8_t kTelnetWont = 252;
inline constexpr std::uint8_t kTelnetWill = 251;
inline constexpr std::uint8_t kTelnetSb = 250;
inline constexpr std::uint8_t kTelnetSe = 240;
inline constexpr std::uint8_t kTelnetOptionNaws = 31;

enum class TelnetFilterPhase : std::uint8_t {
  data = 0,
  iac = 1,                 // after IAC
  option = 2,              // after IAC and a verb: the next byte is the option code
  subnegotiation = 3,      // inside IAC SB ...
  subnegotiation_iac = 4,  // an IAC inside a subnegotiation
};

struct TelnetFilterState {
  TelnetFilterPhase phase = TelnetFilterPhase::data;
  std::uint8_t verb = 0;  // WILL, WONT, DO or DONT; read only in the option phase
  bool after_carriage_return = false;  // the last data byte was CR: a NUL next is dropped
  std::optional<TerminalSize> window;  // the screen's size; without it NAWS is refused
  bool window_size_agreed = false;     // WILL NAWS went out: the size follows each change

  bool operator==(const TelnetFilterState&) const = default;
};

struct TelnetFilterOutput {
  std::string data;     // for the terminal, in arrival order
  std::string replies;  // for the device, in the order of the verbs that caused them
};

TelnetFilterOutput telnet_filter_negotiation(TelnetFilterState& state, std::string_view bytes);

// IAC SB NAWS, the columns and rows as two bytes each (a byte 255 doubled), IAC SE.
std::string telnet_window_size_message(TerminalSize size);

}  // namespace halvion
