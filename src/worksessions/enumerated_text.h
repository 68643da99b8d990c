// The one way the page's enumerated texts (Work Session statuses and types, event types,
// context statuses) are read: trimmed of Unicode white space at both ends, the ASCII letters
// A to Z folded to lower case and every other character kept, then looked up among the
// accepted texts. Folding only ASCII keeps "ÄCTIVE" or the Kelvin sign from matching.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace halvion {

// `text` with A-Z folded to a-z; every other byte as it is.
std::string fold_ascii_letters(std::string_view text);

// The lookup key of an enumerated text: trimmed, then ASCII-folded.
std::string enumerated_text_key(std::string_view text);

// One accepted key and the canonical text it stands for.
struct EnumeratedAlias {
  std::string_view key;
  std::string_view canonical;
};

// The canonical text of `text` in `aliases`, or none.
std::optional<std::string> lookup_enumerated_text(std::string_view text,
                                                  std::initializer_list<EnumeratedAlias> aliases);

}  // namespace halvion
