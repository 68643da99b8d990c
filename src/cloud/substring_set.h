// Whether a text holds any of a set of byte strings, in one pass over the text however many
// strings the set holds (an Aho-Corasick automaton). The redaction looks for every secret the
// engineer typed at a password prompt in every text of a trace; a search per secret made a
// Work Session with hundreds of `enable` passwords take minutes to publish.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvion {

class SubstringSet {
 public:
  // Empty strings are ignored; the same string given twice counts once.
  explicit SubstringSet(const std::vector<std::string>& strings = {});

  bool empty() const { return nodes_.size() == 1; }
  // Whether one of the strings occurs in `text`, bytes compared exactly.
  bool found_in(std::string_view text) const;

 private:
  struct Node {
    // Sorted by byte: most nodes have one child, and a text's bytes mostly leave the root.
    std::vector<std::pair<unsigned char, std::uint32_t>> children;
    std::uint32_t fallback = 0;  // the longest proper suffix that is also a prefix
    bool ends_string = false;    // a string, or a suffix that is one, ends here
  };

  std::uint32_t child(std::uint32_t node, unsigned char byte) const;
  std::uint32_t next(std::uint32_t node, unsigned char byte) const;

  std::vector<Node> nodes_;
  // The root's children by byte (0 where none): every byte of the text is looked up there.
  std::array<std::uint32_t, 256> root_{};
};

}  // namespace halvion
