#include "inventory/secret_payload.h"

namespace halvion {
namespace {

struct QuotedValue {
  std::string_view lead;  // kept: "string", "integer", "floating point"
  char open;
  char close;
};

constexpr QuotedValue kQuotedValues[] = {
    {"string", '"', '"'},
    {"integer", '`', '`'},
    {"floating point", '`', '`'},
};

// The end of a quoted value that starts at `open` (the opening quote), past its closing quote;
// npos when it is not closed. Strings escape their quotes with a backslash.
std::size_t end_of_quoted(std::string_view text, std::size_t open, char close) {
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    if (close == '"' && text[i] == '\\') {
      ++i;
      continue;
    }
    if (text[i] == close) return i + 1;
  }
  return std::string_view::npos;
}

}  // namespace

std::string redact_json_reader_values(std::string_view message) {
  std::string out;
  std::size_t pos = 0;
  while (pos < message.size()) {
    // The earliest quoted value from here on.
    std::size_t best = std::string_view::npos;
    const QuotedValue* found = nullptr;
    for (const QuotedValue& q : kQuotedValues) {
      std::string pattern(q.lead);
      pattern += ' ';
      pattern += q.open;
      const std::size_t at = message.find(pattern, pos);
      if (at < best) {
        best = at;
        found = &q;
      }
    }
    if (found == nullptr) break;
    const std::size_t open = best + found->lead.size() + 1;
    const std::size_t end = end_of_quoted(message, open, found->close);
    out.append(message.substr(pos, best - pos));
    out.append(found->lead);
    // An unclosed quote hides everything after it: nothing of the value may show.
    pos = end == std::string_view::npos ? message.size() : end;
  }
  if (pos < message.size()) out.append(message.substr(pos));
  return out;
}

}  // namespace halvion
