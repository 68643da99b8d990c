/*
 * Separates a device's bytes into terminal data and protocol replies with a state machine that can
 * stop after any byte. Plain runs are copied whole, while commands are stepped through one byte at
 * a time. Phase, pending verb and the carriage-return flag live in the caller's state, so
 * successive reads of one connection must use the same state, in arrival order. The caller sends
 * the replies; nothing here touches a socket.
 */
#include "terminal/telnet_filter.h"

#include <algorithm>

namespace halvion {
namespace {

void append_reply(std::string& replies, std::uint8_t verb, std::uint8_t option) {
  replies.push_back(static_cast<char>(kTelnetIac));
  replies.push_back(static_cast<char>(verb));
  replies.push_back(static_cast<char>(option));
}

// Appends a run of data bytes, leaving out each NUL that comes right after a CR.
void append_data(std::string& data, std::string_view run, bool& after_carriage_return) {
  std::size_t from = 0;
  for (std::size_t nul = run.find('\0'); nul != std::string_view::npos;
       nul = run.find('\0', nul + 1)) {
    // At index 0 the preceding byte belongs to an earlier run, so the carried flag decides. For CR
    // NUL NUL b, the NUL at 1 is dropped, but the one at 2 follows a NUL and stays, giving CR NUL
    // b.
    const bool after_cr = nul == 0 ? after_carriage_return : run[nul - 1] == '\r';
    if (!after_cr) continue;
    data.append(run.substr(from, nul - from));
    from = nul + 1;
  }
  data.append(run.substr(from));
  // An empty run has no last byte to look at, so the flag keeps its value.
  if (!run.empty()) after_carriage_return = run.back() == '\r';
}

// The answer to the device's DO or DONT for the window size.
void answer_window_size(TelnetFilterState& state, std::uint8_t verb, std::string& replies) {
  if (verb == kTelnetDo && state.window) {
    // Asked again once agreed: no answer, or the two sides would answer each other forever.
    if (state.window_size_agreed) return;
    state.window_size_agreed = true;
    append_reply(replies, kTelnetWill, kTelnetOptionNaws);
    replies += telnet_window_size_message(*state.window);
  } else if (verb == kTelnetDo) {
    append_reply(replies, kTelnetWont, kTelnetOptionNaws);
  } else if (verb == kTelnetDont && state.window_size_agreed) {
    // Only an agreed option is confirmed as stopped; a second DONT finds the flag clear and gets
    // no answer.
    state.window_size_agreed = false;
    append_reply(replies, kTelnetWont, kTelnetOptionNaws);
  }
}

void append_window_side(std::string& message, std::uint32_t side) {
  // High byte first, each doubled if it is 255, since a lone 255 would read as IAC. 300 gives 1,
  // 44; 255 gives 0, 255, 255.
  for (const std::uint32_t byte : {(side >> 8) & 0xFFu, side & 0xFFu}) {
    message.push_back(static_cast<char>(byte));
    if (byte == kTelnetIac) message.push_back(static_cast<char>(kTelnetIac));
  }
}

}  // namespace

std::string telnet_window_size_message(TerminalSize size) {
  std::string message{static_cast<char>(kTelnetIac), static_cast<char>(kTelnetSb),
                      static_cast<char>(kTelnetOptionNaws)};
  // Only the low sixteen bits are sent, so without the cap a side of 70000 would go out as 4464.
  append_window_side(message, std::min(size.columns, kMaxTerminalSide));
  append_window_side(message, std::min(size.rows, kMaxTerminalSide));
  message.push_back(static_cast<char>(kTelnetIac));
  message.push_back(static_cast<char>(kTelnetSe));
  return message;
}

TelnetFilterOutput telnet_filter_negotiation(TelnetFilterState& state, std::string_view bytes) {
  TelnetFilterOutput out;
  // No input byte yields more than one data byte, so this capacity is enough for the whole call.
  out.data.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const auto b = static_cast<std::uint8_t>(c);
    switch (state.phase) {
      case TelnetFilterPhase::data: {
        // Output is mostly plain text: the run up to the next IAC goes across in one piece.
        std::size_t iac = bytes.find(static_cast<char>(kTelnetIac), i);
        if (iac == std::string_view::npos) iac = bytes.size();
        append_data(out.data, bytes.substr(i, iac - i), state.after_carriage_return);
        if (iac < bytes.size()) {
          state.phase = TelnetFilterPhase::iac;
          // A command between CR and NUL breaks the pair: in CR IAC NOP NUL the NUL is kept as
          // data.
          state.after_carriage_return = false;
        }
        // The loop's own ++i then steps over the IAC, so the next byte is read in the iac phase.
        i = iac;
        break;
      }
      case TelnetFilterPhase::iac:
        // The four verbs are consecutive, 251 to 254, so one range check covers them.
        if (b >= kTelnetWill && b <= kTelnetDont) {
          state.verb = b;
          state.phase = TelnetFilterPhase::option;
        } else if (b == kTelnetSb) {
          state.phase = TelnetFilterPhase::subnegotiation;
        } else {
          // IAC IAC is one data byte 255; any other command (NOP, GA, a stray SE) is dropped.
          if (b == kTelnetIac) out.data.push_back(c);
          state.phase = TelnetFilterPhase::data;
        }
        break;
      case TelnetFilterPhase::option:
        // Only the device's DO and DONT go this way. Its WILL for the window size falls through to
        // the general refusal below.
        if (b == kTelnetOptionNaws && (state.verb == kTelnetDo || state.verb == kTelnetDont)) {
          answer_window_size(state, state.verb, out.replies);
          state.phase = TelnetFilterPhase::data;
          break;
        }
        if (state.verb == kTelnetWill) append_reply(out.replies, kTelnetDont, b);
        if (state.verb == kTelnetDo) append_reply(out.replies, kTelnetWont, b);
        state.phase = TelnetFilterPhase::data;
        break;
      case TelnetFilterPhase::subnegotiation:
        // The payload is discarded, but IAC must still be tracked: in 255 255 240 the second 255
        // returns to this phase, so the 240 does not end the subnegotiation.
        if (b == kTelnetIac) state.phase = TelnetFilterPhase::subnegotiation_iac;
        break;
      case TelnetFilterPhase::subnegotiation_iac:
        state.phase =
            b == kTelnetSe ? TelnetFilterPhase::data : TelnetFilterPhase::subnegotiation;
        break;
    }
  }
  return out;
}

}  // namespace halvion
