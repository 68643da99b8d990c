#include "cloud/substring_set.h"

#include <algorithm>
#include <deque>

namespace halvion {

SubstringSet::SubstringSet(const std::vector<std::string>& strings) : nodes_(1) {
  // The trie of the strings.
  for (const std::string& text : strings) {
    if (text.empty()) continue;
    std::uint32_t node = 0;
    for (char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      std::uint32_t found = child(node, byte);
      if (found == 0) {
        found = static_cast<std::uint32_t>(nodes_.size());
        nodes_.emplace_back();
        auto& children = nodes_[node].children;
        children.insert(std::lower_bound(children.begin(), children.end(),
                                         std::make_pair(byte, std::uint32_t{0})),
                        {byte, found});
        if (node == 0) root_[byte] = found;
      }
      node = found;
    }
    nodes_[node].ends_string = true;
  }
  // Fallbacks breadth first, so a node's fallback is settled before its children need it.
  std::deque<std::uint32_t> queue;
  for (const auto& [byte, node] : nodes_[0].children) queue.push_back(node);
  while (!queue.empty()) {
    const std::uint32_t node = queue.front();
    queue.pop_front();
    for (const auto& [byte, target] : nodes_[node].children) {
      // Nodes one byte deep fall back to the root (their default); deeper ones to where their
      // parent's fallback goes with the same byte.
      nodes_[target].fallback = next(nodes_[node].fallback, byte);
      nodes_[target].ends_string =
          nodes_[target].ends_string || nodes_[nodes_[target].fallback].ends_string;
      queue.push_back(target);
    }
  }
}

std::uint32_t SubstringSet::child(std::uint32_t node, unsigned char byte) const {
  if (node == 0) return root_[byte];
  const auto& children = nodes_[node].children;
  const auto found = std::lower_bound(children.begin(), children.end(),
                                      std::make_pair(byte, std::uint32_t{0}));
  return found != children.end() && found->first == byte ? found->second : 0;
}

// The state after `byte`: the child, else that of the fallback, down to the root.
std::uint32_t SubstringSet::next(std::uint32_t node, unsigned char byte) const {
  while (true) {
    const std::uint32_t found = child(node, byte);
    if (found != 0 || node == 0) return found;
    node = nodes_[node].fallback;
  }
}

bool SubstringSet::found_in(std::string_view text) const {
  if (empty()) return false;
  std::uint32_t node = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Most bytes of a text begin no string and leave the search at the root.
    node = node == 0 ? root_[byte] : next(node, byte);
    if (node != 0 && nodes_[node].ends_string) return true;
  }
  return false;
}

}  // namespace halvion
