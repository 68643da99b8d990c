// Takes the Telnet protocol out of a device's byte stream. The program never negotiates: it
// refuses every option the device offers (WILL -> DONT) or asks for (DO -> WONT), each time
// anew, ignores WONT and DONT, drops subnegotiations and every other command, and turns an
// escaped 255 (IAC IAC) into one data byte. The state carries a command that one read cut in
// two over to the next read. The NUL of CR NUL, which only marks a bare carriage return
// (RFC 854), is dropped; CR LF and every other byte pass unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halvion {

inline constexpr std::uint8_t kTelnetIac = 255;
inline constexpr std::uint8_t kTelnetDont = 254;
inline constexpr std::uint8_t kTelnetDo = 253;
inline constexpr std::uint8_t kTelnetWont = 252;
inline constexpr std::uint8_t kTelnetWill = 251;
inline constexpr std::uint8_t kTelnetSb = 250;
inline constexpr std::uint8_t kTelnetSe = 240;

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

  bool operator==(const TelnetFilterState&) const = default;
};

struct TelnetFilterOutput {
  std::string data;     // for the terminal, in arrival order
  std::string replies;  // for the device, in the order of the verbs that caused them
};

TelnetFilterOutput telnet_filter_negotiation(TelnetFilterState& state, std::string_view bytes);

}  // namespace halvion
