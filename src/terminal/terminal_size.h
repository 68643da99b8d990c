// The size of the page's terminal screen, which a session's device is given before the first
// key, so that it wraps and redraws where the screen does.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

namespace halvion {

// The largest side Telnet's window-size option carries (16 bits); SSH takes the same.
inline constexpr std::uint32_t kMaxTerminalSide = 0xFFFF;

struct TerminalSize {
  std::uint32_t columns = 0;
  std::uint32_t rows = 0;

  bool operator==(const TerminalSize&) const = default;
};

// A size the page sent: none unless both sides are given and not zero; a side past the largest
// one is the largest.
inline std::optional<TerminalSize> terminal_size_from(std::optional<std::uint32_t> columns,
                                                      std::optional<std::uint32_t> rows) {
  if (!columns || !rows || *columns == 0 || *rows == 0) return std::nullopt;
  return TerminalSize{std::min(*columns, kMaxTerminalSide), std::min(*rows, kMaxTerminalSide)};
}

}  // namespace halvion
