/*
 * Appends JSON tokens to a string owned by the caller. Text is copied in runs between escapes,
 * which are found eight bytes at a time and then by table. Both float functions share
 * lay_out_finite and differ only in how they treat inf and nan. JsonContainerWriter adds brackets,
 * commas and indentation around values the caller appends between its calls, with one flag,
 * empty_, deciding both the comma and the closing line break.
 */
#include "records/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>

namespace halvion {
namespace {

// For each byte: 0 when it is written as is, otherwise the letter after the backslash
// ('u' for the \u00xx form).
constexpr auto kEscapeTable = [] {
  struct Table {
    char letter[256] = {};
  } t;
  // Fills the whole control range first; the short escapes below then overwrite five of these
  // entries, so this loop has to come first.
  for (int c = 0; c < 0x20; ++c) t.letter[c] = 'u';
  t.letter[static_cast<unsigned char>('\b')] = 'b';
  t.letter[static_cast<unsigned char>('\t')] = 't';
  t.letter[static_cast<unsigned char>('\n')] = 'n';
  t.letter[static_cast<unsigned char>('\f')] = 'f';
  t.letter[static_cast<unsigned char>('\r')] = 'r';
  t.letter[static_cast<unsigned char>('"')] = '"';
  t.letter[static_cast<unsigned char>('\\')] = '\\';
  return t;
}();

// Whether any of the eight bytes at `p` is below 0x20, '"' or '\\'. None is ever missed
// (bytes from 0x80 up never match); a flagged word is then read byte by byte.
bool word_needs_escape(const char* p) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  std::uint64_t w;
  // memcpy lets `p` have any alignment. Byte order does not matter, since the result is only yes
  // or no for the whole word.
  std::memcpy(&w, p, sizeof w);
  // A byte below 0x20 borrows and sets its high bit; `~w` drops bytes that had it set already. The
  // borrow can also flag a 0x20 next to a control byte, which costs only a slower scan.
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
  // XOR turns a matching byte into 0, and 0 - 1 sets the high bit tested below.
  const std::uint64_t quote = w ^ (kOnes * '"');
  const std::uint64_t backslash = w ^ (kOnes * '\\');
  const std::uint64_t quote_hit = (quote - kOnes) & ~quote & kHighs;
  const std::uint64_t backslash_hit = (backslash - kOnes) & ~backslash & kHighs;
  return (below_space | quote_hit | backslash_hit) != 0;
}

void lay_out_finite(std::string& out, double value) {
  // signbit, unlike `value < 0`, also sees the sign of -0.0.
  if (std::signbit(value)) out.push_back('-');
  value = std::fabs(value);
  if (value == 0.0) {
    out.append("0.0");
    return;
  }
  // Scientific form of the shortest round-trip digits: "d.ddde+XX" or "de-XX".
  char sci[64];
  auto [end, ec] = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  (void)ec;  // 64 bytes always suffice for a double
  char digits[32];
  int n = 0;
  const char* p = sci;
  // Collects the digits without the point: 12.34 arrives as "1.234e+01" and gives digits "1234", n
  // = 4 and, further down, k = 2.
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  // The 'e' is always there, then a sign and the exponent's digits.
  int exponent = 0;
  bool exponent_negative = p[1] == '-';
  for (const char* q = p + 2; q < end; ++q) exponent = exponent * 10 + (*q - '0');
  if (exponent_negative) exponent = -exponent;
  int k = exponent + 1;  // 10^(k-1) <= value < 10^k

  // 1000000.0 has n = 1 and k = 7, so six zeros follow the "1". 1e16 has k = 17 and takes the
  // exponent form.
  if (n <= k && k <= 16) {  // a whole number
    out.append(digits, n);
    out.append(static_cast<std::size_t>(k - n), '0');
    out.append(".0");
  } else if (k >= 1 && k <= 16) {
    // Here n > k, so at least one digit follows the point: "12" and "34" for 12.34.
    out.append(digits, k);
    out.push_back('.');
    out.append(digits + k, n - k);
  } else if (k >= -4 && k <= 0) {
    // 0.001234 has k = -2, which puts two zeros before "1234".
    out.append("0.");
    out.append(static_cast<std::size_t>(-k), '0');
    out.append(digits, n);
  } else {
    out.push_back(digits[0]);
    if (n > 1) {
      out.push_back('.');
      out.append(digits + 1, n - 1);
    }
    out.push_back('e');
    // The exponent is written anew, without the padding of to_chars: "e-07" becomes "e-7".
    out.push_back(k - 1 < 0 ? '-' : '+');
    append_json_integer(out, std::abs(k - 1));
  }
}

}  // namespace

std::string make_json_buffer() {
  std::string out;
  out.reserve(kJsonBufferInitialCapacity);
  return out;
}

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  append_json_string_content(out, text);
  out.push_back('"');
}

void append_json_string_content(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char* data = text.data();
  const std::size_t size = text.size();
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    // Eight bytes at a time past the stretches that need no escape (most of a text).
    while (i + 8 <= size && !word_needs_escape(data + i)) i += 8;
    // The skip can land exactly on `size`, as with 16 plain bytes; without this check data[i]
    // would read past the text.
    if (i >= size) break;
    unsigned char c = static_cast<unsigned char>(data[i]);
    char letter = kEscapeTable.letter[c];
    // A plain byte stays in the pending run, which is copied only at the next escape or at the
    // end.
    if (letter == 0) continue;
    out.append(data + run_start, i - run_start);
    run_start = i + 1;
    if (letter == 'u') {
      char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xf]};
      out.append(escaped, 6);
    } else {
      char escaped[2] = {'\\', letter};
      out.append(escaped, 2);
    }
  }
  out.append(data + run_start, size - run_start);
}

void append_json_integer(std::string& out, std::int64_t value) {
  // The longest result, "-9223372036854775808", takes 20 characters. to_chars writes no
  // terminator, so result.ptr marks the end.
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_json_unsigned(std::string& out, std::uint64_t value) {
  char buffer[24];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_json_float(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  lay_out_finite(out, value);
}

std::string format_json_float(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string out;
  lay_out_finite(out, value);
  return out;
}

void append_json_bool(std::string& out, bool value) { out.append(value ? "true" : "false"); }

void append_json_null(std::string& out) { out.append("null"); }

void append_json_newline_indent(std::string& out, int level) {
  out.push_back('\n');
  // `level` must not be negative, because it is converted to an unsigned size.
  out.append(static_cast<std::size_t>(level) * 2, ' ');
}

JsonContainerWriter::JsonContainerWriter(std::string& out, JsonLayout layout, int level,
                                         JsonContainer container)
    : out_(out), layout_(layout), level_(level), container_(container) {
  // The bracket goes out on construction, so a nested container may be created only after the
  // outer key() or element(). `out` is held by reference and must outlive the writer.
  out_.push_back(container_ == JsonContainer::object ? '{' : '[');
}

void JsonContainerWriter::separate() {
  if (!empty_) out_.push_back(',');
  // Cleared before the value is written; end() reads the same flag to tell "[]" from a filled
  // array.
  empty_ = false;
  if (layout_ == JsonLayout::pretty) append_json_newline_indent(out_, level_ + 1);
}

void JsonContainerWriter::key(std::string_view key) {
  separate();
  append_json_string(out_, key);
  if (layout_ == JsonLayout::pretty) {
    out_.append(": ");
  } else {
    out_.push_back(':');
  }
}

void JsonContainerWriter::element() { separate(); }

void JsonContainerWriter::end() {
  // Uses level_, one less than the members, so the bracket lines up with the line that opened the
  // container.
  if (!empty_ && layout_ == JsonLayout::pretty) append_json_newline_indent(out_, level_);
  out_.push_back(container_ == JsonContainer::object ? '}' : ']');
}

}  // namespace halvion
