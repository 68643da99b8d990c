#include "cloud/abbreviated_device_commands.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace halvion {
namespace {

// Each shape lists its keywords with the shortest beginning counted (the part before "["),
// "*" for any one word, "..." for any words, "$" for the secret itself ("$auth": a group's
// authentication value, which "md5" is not and "text" only introduces).
constexpr std::array<std::string_view, 15> kShapes = {
    "en[able] pa[ssword]|sec[ret] $",
    "usern[ame] * ... pa[ssword]|sec[ret] $",
    "snmp[-server] comm[unity] $",
    "snmp-s[erver] us[er] $",
    "ip nh[rp] au[thentication] $",
    "standby|vrrp|glbp * au[thentication] $auth",
    "tacacs-s[erver]|radius-s[erver] k[ey] $",
    "cr[ypto] isa[kmp] k[ey] $",
    "ip os[pf] authentication-k[ey]|mes[sage-digest-key] $",
    "ntp authentication-k[ey] $",
    "key-s[tring] $",
    "wpa-p[sk] $",
    "sec[urity] wpa ak[m] ps[k] set[-key] $",
    "sec[urity] wpa ps[k] set[-key] $",
    "set-key $",
};
// A gap spans the options between a user's name and its password ("privilege 15 view V"); a
// bound keeps the scan linear in the line.
constexpr std::size_t kMostGapWords = 8;

struct Keyword {
  std::string word;
  std::size_t shortest = 0;
};

enum class Kind { keywords, any, gap, value, auth_value };

struct Element {
  Kind kind = Kind::keywords;
  std::vector<Keyword> keywords;
};

using Shape = std::vector<Element>;

Element element(std::string_view text) {
  if (text == "*") return {Kind::any, {}};
  if (text == "...") return {Kind::gap, {}};
  if (text == "$") return {Kind::value, {}};
  if (text == "$auth") return {Kind::auth_value, {}};
  Element keywords{Kind::keywords, {}};
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t bar = std::min(text.find('|', start), text.size());
    const std::string_view alternative = text.substr(start, bar - start);
    Keyword keyword;
    for (char c : alternative) {
      if (c != '[' && c != ']') keyword.word.push_back(c);
    }
    const std::size_t open = alternative.find('[');
    keyword.shortest = open == std::string_view::npos ? keyword.word.size() : open;
    keywords.keywords.push_back(std::move(keyword));
    start = bar + 1;
  }
  return keywords;
}

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> parsed = [] {
    std::vector<Shape> all;
    for (std::string_view text : kShapes) {
      Shape shape;
      std::size_t start = 0;
      while (start < text.size()) {
        const std::size_t space = std::min(text.find(' ', start), text.size());
        shape.push_back(element(text.substr(start, space - start)));
        start = space + 1;
      }
      all.push_back(std::move(shape));
    }
    return all;
  }();
  return parsed;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// A prompt glued to the command ends in one of these.
bool ends_prompt(char c) { return c == '#' || c == '>'; }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// The words of one line: runs of other than blanks, a prompt glued to the front of one cut off.
// Into a list the caller keeps: a trace's output is judged line by line.
void words_of(std::string_view line, std::vector<std::string_view>& words) {
  words.clear();
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && is_blank(line[at])) ++at;
    std::size_t start = at;
    std::size_t end = at;
    while (end < line.size() && !is_blank(line[end])) {
      if (ends_prompt(line[end])) start = end + 1;
      ++end;
    }
    if (start < end) words.push_back(line.substr(start, end - start));
    at = end;
  }
}

// Whether `word` (any letter case) begins `keyword` (lower case).
bool begins(std::string_view keyword, std::string_view word) {
  if (word.size() > keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (fold(word[i]) != keyword[i]) return false;
  }
  return true;
}

bool abbreviates(const std::vector<Keyword>& keywords, std::string_view word) {
  return std::any_of(keywords.begin(), keywords.end(), [word](const Keyword& k) {
    return word.size() >= k.shortest && begins(k.word, word);
  });
}

bool is_value(const std::vector<std::string_view>& words, std::size_t w) {
  return w < words.size() && !words[w].starts_with('|');
}

bool matches(const Shape& shape, std::size_t e, const std::vector<std::string_view>& words,
             std::size_t w) {
  if (e == shape.size()) return true;
  const Element& part = shape[e];
  if (part.kind == Kind::gap) {
    const std::size_t last = std::min(words.size(), w + kMostGapWords);
    for (std::size_t from = w; from <= last; ++from) {
      if (matches(shape, e + 1, words, from)) return true;
    }
    return false;
  }
  if (!is_value(words, w)) return false;
  const std::string_view word = words[w];
  switch (part.kind) {
    case Kind::any: return matches(shape, e + 1, words, w + 1);
    case Kind::keywords: return abbreviates(part.keywords, word) && matches(shape, e + 1, words, w + 1);
    case Kind::value: return true;
    case Kind::auth_value:
      // "md5" names a key chain or string (caught as such), "text" comes before the string.
      if (begins("md5", word)) return false;
      return !begins("text", word) || is_value(words, w + 1);
    case Kind::gap: break;
  }
  return false;
}

}  // namespace

bool sets_device_secret_abbreviated(std::string_view line) {
  // Every shape needs a keyword and a value.
  if (line.find_first_of(" \t") == std::string_view::npos) return false;
  thread_local std::vector<std::string_view> words;
  words_of(line, words);
  for (std::size_t w = 0; w < words.size(); ++w) {
    for (const Shape& shape : shapes()) {
      const std::vector<Keyword>& head = shape.front().keywords;
      const bool can_start = std::any_of(head.begin(), head.end(), [&](const Keyword& k) {
        return k.word.front() == fold(words[w].front());
      });
      if (can_start && matches(shape, 0, words, w)) return true;
    }
  }
  return false;
}

}  // namespace halvion
