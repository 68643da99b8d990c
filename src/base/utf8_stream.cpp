#include "base/utf8_stream.h"

#include <cstdint>

#include "base/utf8.h"

namespace halvion {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Where the incomplete character that ends `bytes` starts, or bytes.size() when it ends with
// a whole character (or with bytes that are invalid however the stream goes on).
std::size_t incomplete_tail(std::string_view bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
    const auto byte = static_cast<std::uint8_t>(bytes[size - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: its lead is further back
    if (byte < 0xC0) return size;
    // A lead byte: the tail is kept only when it is the valid start of a longer character.
    const std::optional<Utf8Error> error = find_utf8_error(bytes.substr(size - back));
    const bool incomplete = error && error->valid_up_to == 0 && !error->error_len;
    return incomplete ? size - back : size;
  }
  return size;
}

}  // namespace

std::string Utf8StreamText::take(std::string_view bytes) {
  std::string joined;
  if (!pending_.empty()) {
    joined = std::move(pending_);
    pending_.clear();
    joined.append(bytes);
    bytes = joined;
  }
  const std::size_t cut = incomplete_tail(bytes);
  pending_.assign(bytes.substr(cut));
  return utf8_lossy(bytes.substr(0, cut));
}

std::string Utf8StreamText::finish() {
  if (pending_.empty()) return {};
  pending_.clear();
  return std::string(kReplacement);
}

}  // namespace halvion
