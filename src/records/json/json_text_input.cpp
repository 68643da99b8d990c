#include "records/json/json_text_input.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "base/secret_string.h"
#include "records/json/json_utf8.h"

namespace halvion {
namespace {

constexpr char kEofValue[] = "EOF while parsing a value";
constexpr char kEofList[] = "EOF while parsing a list";
constexpr char kEofObject[] = "EOF while parsing an object";
constexpr char kEofString[] = "EOF while parsing a string";
constexpr char kControlCharacter[] =
    "control character (\\u0000-\\u001F) found while parsing a string";

inline bool is_digit(int c) { return c >= '0' && c <= '9'; }

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Whether any of the eight bytes in `chunk` is a quote, a backslash or below 0x20.
inline bool has_string_special(std::uint64_t chunk) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  std::uint64_t below_space = (chunk - kOnes * 0x20) & ~chunk & kHigh;
  return (below_space | has_zero(chunk ^ (kOnes * '"')) | has_zero(chunk ^ (kOnes * '\\'))) != 0;
}

// Offset of the first byte in [from, size) that ends a plain run of a string: a quote, a
// backslash or a control character. Long texts (terminal output) make this the hot loop,
// so plain bytes are passed over eight at a time.
std::size_t find_string_special(std::string_view s, std::size_t from) {
  const char* data = s.data();
  std::size_t i = from;
  const std::size_t n = s.size();
  while (n - i >= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, data + i, 8);
    if (has_string_special(chunk)) break;
    i += 8;
  }
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(data[i]);
    if (c == '"' || c == '\\' || c < 0x20) return i;
    ++i;
  }
  return n;
}

// The byte a one-letter escape stands for ("\\n" gives a line feed), or '\0' for 'u' and for
// any letter that is no escape.
inline char one_letter_escape(char letter) {
  switch (letter) {
    case '"': return '"';
    case '\\': return '\\';
    case '/': return '/';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return '\0';
  }
}

}  // namespace

JsonNumber JsonNumber::from_value(const JsonValue& value) {
  JsonNumber number;
  number.kind = value.number_kind();
  switch (number.kind) {
    case JsonNumberKind::unsigned_integer: number.unsigned_value = value.as_unsigned(); break;
    case JsonNumberKind::signed_integer: number.signed_value = value.as_signed(); break;
    case JsonNumberKind::floating: number.float_value = value.as_float(); break;
  }
  return number;
}

JsonValue JsonNumber::to_value() const {
  switch (kind) {
    case JsonNumberKind::unsigned_integer: return JsonValue(unsigned_value);
    case JsonNumberKind::signed_integer: return JsonValue(signed_value);
    case JsonNumberKind::floating: break;
  }
  return JsonValue(float_value);
}

double JsonNumber::to_double() const {
  switch (kind) {
    case JsonNumberKind::unsigned_integer: return static_cast<double>(unsigned_value);
    case JsonNumberKind::signed_integer: return static_cast<double>(signed_value);
    case JsonNumberKind::floating: break;
  }
  return float_value;
}

JsonTextInput::JsonTextInput(std::string_view input, JsonInputForm form)
    : input_(input), form_(form) {}

int JsonTextInput::peek() {
  const std::size_t n = input_.size();
  while (pos_ < n) {
    if (!is_blank_byte(input_[pos_])) return static_cast<unsigned char>(input_[pos_]);
    ++pos_;
  }
  return kEnd;
}

JsonTextPosition JsonTextInput::position_of(std::size_t end) const {
  // Every byte up to and including the named one is counted; a named line feed therefore
  // stands at column 0 of the line it begins.
  JsonTextPosition position;
  end = std::min(end, input_.size());
  std::size_t line_start = 0;
  const char* data = input_.data();
  for (const char* p = static_cast<const char*>(std::memchr(data, '\n', end)); p != nullptr;
       p = static_cast<const char*>(std::memchr(p + 1, '\n', end - (p + 1 - data)))) {
    ++position.line;
    line_start = static_cast<std::size_t>(p - data) + 1;
  }
  position.column = end - line_start;
  return position;
}

Error JsonTextInput::error_ending_at(std::size_t end, std::string_view message) const {
  JsonTextPosition position = position_of(end);
  std::string text;
  text.reserve(message.size() + 40);
  text.append(message);
  text.append(" at line ");
  text.append(std::to_string(position.line));
  text.append(" column ");
  text.append(std::to_string(position.column));
  return make_error(std::move(text));
}

Error JsonTextInput::error_at_next(std::string_view message) const {
  return error_ending_at(std::min(pos_ + 1, input_.size()), message);
}

Error JsonTextInput::error_at_last(std::string_view message) const {
  return error_ending_at(pos_, message);
}

Status JsonTextInput::enter_nested() {
  if (--budget_ == 0) {
    ++budget_;
    return error_at_next("recursion limit exceeded");
  }
  return ok_status();
}

Result<bool> JsonTextInput::next_object_key(bool first) {
  int c = peek();
  if (c == kEnd) return error_at_next(kEofObject);
  if (c == '}') return false;
  if (first) {
    if (c != '"') return error_at_next("key must be a string");
    return true;
  }
  if (c != ',') return error_at_next("expected `,` or `}`");
  advance();
  c = peek();
  if (c == '"') return true;
  if (c == '}') return error_at_next("trailing comma");
  if (c == kEnd) return error_at_next(kEofValue);
  return error_at_next("key must be a string");
}

Status JsonTextInput::read_colon() {
  int c = peek();
  if (c == ':') {
    advance();
    return ok_status();
  }
  if (c == kEnd) return error_at_next(kEofObject);
  return error_at_next("expected `:`");
}

void JsonTextInput::close_object() {
  if (peek() == '}') advance();
}

Result<bool> JsonTextInput::next_array_element(bool first) {
  int c = peek();
  if (c == kEnd) return error_at_next(kEofList);
  if (c == ']') return false;
  if (first) return true;
  if (c != ',') return error_at_next("expected `,` or `]`");
  advance();
  c = peek();
  if (c == ']') return error_at_next("trailing comma");
  if (c == kEnd) return error_at_next(kEofValue);
  return true;
}

Status JsonTextInput::close_record_array() {
  int c = peek();
  if (c == ']') {
    advance();
    return ok_status();
  }
  if (c == kEnd) return error_at_next(kEofList);
  if (c == ',') {
    advance();
    c = peek();
    if (c == ']') return error_at_next("trailing comma");
  }
  return error_at_next("trailing characters");
}

void JsonTextInput::close_array() {
  if (peek() == ']') advance();
}

Status JsonTextInput::expect_end() {
  if (peek() != kEnd) return error_at_next("trailing characters");
  return ok_status();
}

Status JsonTextInput::read_literal(std::string_view word) {
  advance();  // the first letter was peeked by the caller
  for (std::size_t i = 1; i < word.size(); ++i) {
    if (pos_ >= input_.size()) return error_at_next(kEofValue);
    if (input_[pos_] != word[i]) return error_at_next("expected ident");
    advance();
  }
  return ok_status();
}

Result<std::uint32_t> JsonTextInput::read_hex4() {
  if (input_.size() - pos_ < 4) {
    pos_ = input_.size();
    return error_at_next(kEofString);
  }
  std::uint32_t value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    int digit = hex_value(static_cast<unsigned char>(input_[pos_ + i]));
    if (digit < 0) valid = false;
    value = value * 16 + static_cast<std::uint32_t>(digit < 0 ? 0 : digit);
  }
  pos_ += 4;
  // A bad digit is reported at the fourth character after the \u, once all four are read.
  if (!valid) return error_at_last("invalid escape");
  return value;
}

// Decodes the escape at pos_ (its backslash) onto the end of `out`.
Status JsonTextInput::read_escape(std::string& out) {
  advance();  // the backslash
  if (pos_ >= input_.size()) return error_at_next(kEofString);
  char c = input_[pos_];
  advance();
  if (c != 'u') {
    const char decoded = one_letter_escape(c);
    if (decoded == '\0') return error_at_last("invalid escape");
    out.push_back(decoded);
    return ok_status();
  }
  ASSIGN_OR_RETURN(std::uint32_t cp, read_hex4());
  if (cp >= 0xDC00 && cp <= 0xDFFF) return error_at_last("lone leading surrogate in hex escape");
  if (cp >= 0xD800 && cp <= 0xDBFF) {
    for (char expected : {'\\', 'u'}) {
      if (pos_ >= input_.size()) return error_at_next(kEofString);
      char next = input_[pos_];
      advance();
      if (next != expected) return error_at_last("unexpected end of hex escape");
    }
    ASSIGN_OR_RETURN(std::uint32_t low, read_hex4());
    if (low < 0xDC00 || low > 0xDFFF) {
      return error_at_last("lone leading surrogate in hex escape");
    }
    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
  }
  append_utf8(out, cp);
  return ok_status();
}

Result<std::string_view> JsonTextInput::read_string() {
  advance();  // the opening quote
  const std::size_t start = pos_;
  std::size_t i = find_string_special(input_, pos_);
  if (i < input_.size() && input_[i] == '"') {
    // No escape: the text is returned where it lies.
    pos_ = i + 1;
    std::string_view text = input_.substr(start, i - start);
    if (form_ == JsonInputForm::bytes && !is_valid_utf8(text)) {
      return error_at_last("invalid unicode code point");
    }
    return text;
  }
  return decode_string_rest(i);
}

Status JsonTextInput::read_string_into(std::string& out) {
  // Through read_string: an escaped text is decoded in a buffer whose capacity
  // is kept from string to string, and then lands in `out` with one allocation of its
  // size, where decoding into `out` itself would grow it a few times over.
  ASSIGN_OR_RETURN(std::string_view text, read_string());
  out.assign(text.data(), text.size());
  return ok_status();
}

Result<std::string_view> JsonTextInput::decode_string_rest(std::size_t special) {
  // decoded_ is used as a plain buffer of its whole size, kept from string to string: runs
  // are copied and escapes stored without a capacity check per byte. `length` is the part
  // that holds this string.
  std::size_t length = 0;
  auto make_room = [this, &length](std::size_t more) {
    if (length + more > decoded_.size()) {
      // Grown by hand so that the old buffer is zeroed before it is freed: the text may be a
      // password.
      std::string bigger(std::max(length + more, 2 * decoded_.size()), '\0');
      std::memcpy(bigger.data(), decoded_.data(), length);
      decoded_.swap(bigger);
      wipe_text(bigger);
    }
  };
  const char* data = input_.data();
  const std::size_t n = input_.size();
  for (;;) {
    // The plain run up to the next special byte goes over in one piece.
    const std::size_t run = special - pos_;
    make_room(run);
    std::memcpy(decoded_.data() + length, data + pos_, run);
    length += run;
    pos_ = special;
    if (pos_ >= n) return error_at_next(kEofString);
    const unsigned char c = static_cast<unsigned char>(data[pos_]);
    if (c == '"') {
      advance();
      break;
    }
    if (c != '\\') {  // a control character
      advance();
      return error_at_last(kControlCharacter);
    }
    // Escapes tend to come in runs (a line end is \r\n): the one-letter ones are decoded here,
    // one after another without a call each; \u and bad escapes go the long way.
    do {
      make_room(4);  // the longest escape gives four bytes
      const char decoded = pos_ + 1 < n ? one_letter_escape(data[pos_ + 1]) : '\0';
      if (decoded == '\0') {
        std::string code;  // fits the small-string buffer: no allocation
        RETURN_IF_ERROR(read_escape(code));
        std::memcpy(decoded_.data() + length, code.data(), code.size());
        length += code.size();
      } else {
        decoded_[length++] = decoded;
        pos_ += 2;
      }
    } while (pos_ < n && data[pos_] == '\\');
    special = find_string_special(input_, pos_);
  }
  std::string_view text(decoded_.data(), length);
  // Checked once the string is whole, so that a syntax fault further on is named first.
  if (form_ == JsonInputForm::bytes && !is_valid_utf8(text)) {
    return error_at_last("invalid unicode code point");
  }
  return text;
}

Status JsonTextInput::skip_string() {
  advance();  // the opening quote
  for (;;) {
    pos_ = find_string_special(input_, pos_);
    if (pos_ >= input_.size()) return error_at_next(kEofString);
    unsigned char c = static_cast<unsigned char>(input_[pos_]);
    advance();
    if (c == '"') return ok_status();
    if (c != '\\') return error_at_last(kControlCharacter);
    if (pos_ >= input_.size()) return error_at_next(kEofString);
    char e = input_[pos_];
    advance();
    switch (e) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
        break;
      case 'u': {
        // Four hexadecimal digits; their value is not looked at.
        ASSIGN_OR_RETURN(std::uint32_t ignored, read_hex4());
        (void)ignored;
        break;
      }
      default: return error_at_last("invalid escape");
    }
  }
}

namespace {

// The shape of a number as scanned, for classification and the out-of-range rule.
struct NumberShape {
  bool negative = false;
  bool integral = true;   // no fraction and no exponent
  bool overflow = false;  // integer digits beyond 64 bits
  std::uint64_t magnitude = 0;
};

}  // namespace

Status JsonTextInput::skip_number() {
  ASSIGN_OR_RETURN(JsonNumber ignored, scan_number(false));
  (void)ignored;
  return ok_status();
}

Result<JsonNumber> JsonTextInput::read_number() { return scan_number(true); }

Result<JsonNumber> JsonTextInput::scan_number(bool convert) {
  const std::size_t start = pos_;
  const std::size_t n = input_.size();
  const char* s = input_.data();
  NumberShape shape;
  if (s[pos_] == '-') {
    shape.negative = true;
    advance();
  }
  if (pos_ >= n || !is_digit(s[pos_])) return error_at_next("invalid number");
  long long int_digits = 0;
  long long leading_fraction_zeros = 0;
  bool int_is_zero = s[pos_] == '0';
  if (int_is_zero) {
    advance();
    if (pos_ < n && is_digit(s[pos_])) return error_at_next("invalid number");
  } else {
    while (pos_ < n && is_digit(s[pos_])) {
      unsigned digit = static_cast<unsigned>(s[pos_] - '0');
      if (shape.magnitude > (UINT64_MAX - digit) / 10) shape.overflow = true;
      shape.magnitude = shape.magnitude * 10 + digit;
      ++int_digits;
      advance();
    }
  }
  if (pos_ < n && s[pos_] == '.') {
    shape.integral = false;
    advance();
    if (pos_ >= n || !is_digit(s[pos_])) return error_at_next("invalid number");
    bool significant = !int_is_zero;
    while (pos_ < n && is_digit(s[pos_])) {
      if (!significant) {
        if (s[pos_] == '0') {
          ++leading_fraction_zeros;
        } else {
          significant = true;
        }
      }
      advance();
    }
  }
  long long exponent = 0;
  if (pos_ < n && (s[pos_] == 'e' || s[pos_] == 'E')) {
    shape.integral = false;
    advance();
    bool exponent_negative = false;
    if (pos_ < n && (s[pos_] == '+' || s[pos_] == '-')) {
      exponent_negative = s[pos_] == '-';
      advance();
    }
    if (pos_ >= n || !is_digit(s[pos_])) return error_at_next("invalid number");
    while (pos_ < n && is_digit(s[pos_])) {
      if (exponent < 100000000) exponent = exponent * 10 + (s[pos_] - '0');
      advance();
    }
    if (exponent_negative) exponent = -exponent;
  }

  JsonNumber number;
  if (!convert) return number;  // a skipped number is checked for form only
  if (shape.integral && !shape.overflow) {
    if (!shape.negative) {
      number.kind = JsonNumberKind::unsigned_integer;
      number.unsigned_value = shape.magnitude;
      return number;
    }
    if (shape.magnitude != 0 && shape.magnitude <= (std::uint64_t{1} << 63)) {
      number.kind = JsonNumberKind::signed_integer;
      number.signed_value = static_cast<std::int64_t>(0 - shape.magnitude);
      return number;
    }
    // "-0" and negative integers below -2^63 are floats.
  }
  number.kind = JsonNumberKind::floating;
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(s + start, s + pos_, value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: order is the power of ten of the first
    // significant digit, plus one.
    long long order = int_is_zero ? exponent - leading_fraction_zeros : int_digits + exponent;
    if (order > 0) return error_at_last("number out of range");
    value = shape.negative ? -0.0 : 0.0;
  }
  number.float_value = value;
  return number;
}

Result<JsonToken> JsonTextInput::read_token() {
  JsonToken token;
  int c = peek();
  switch (c) {
    case kEnd: return error_at_next(kEofValue);
    case '"': {
      token.kind = JsonKind::string;
      ASSIGN_OR_RETURN(token.string, read_string());
      return token;
    }
    case 't':
      RETURN_IF_ERROR(read_literal("true"));
      token.kind = JsonKind::boolean;
      token.boolean = true;
      return token;
    case 'f':
      RETURN_IF_ERROR(read_literal("false"));
      token.kind = JsonKind::boolean;
      return token;
    case 'n':
      RETURN_IF_ERROR(read_literal("null"));
      return token;
    case '[': token.kind = JsonKind::array; return token;
    case '{': token.kind = JsonKind::object; return token;
    default: break;
  }
  if (c == '-' || is_digit(c)) {
    token.kind = JsonKind::number;
    ASSIGN_OR_RETURN(token.number, read_number());
    return token;
  }
  return error_at_next("expected value");
}

Status JsonTextInput::skip_value() {
  // The open brackets, one byte each, live in the scratch buffer instead of on the stack.
  scratch_.clear();
  for (;;) {
    // A value is expected here.
    int c = peek();
    switch (c) {
      case kEnd: return error_at_next(kEofValue);
      case '"': RETURN_IF_ERROR(skip_string()); break;
      case 't': RETURN_IF_ERROR(read_literal("true")); break;
      case 'f': RETURN_IF_ERROR(read_literal("false")); break;
      case 'n': RETURN_IF_ERROR(read_literal("null")); break;
      case '[':
        advance();
        if (peek() == kEnd) return error_at_next(kEofList);
        if (peek() == ']') {
          advance();
          break;
        }
        scratch_.push_back('[');
        continue;  // its first element
      case '{':
        advance();
        c = peek();
        if (c == '}') {
          advance();
          break;
        }
        if (c == kEnd) return error_at_next(kEofObject);
        if (c != '"') return error_at_next("key must be a string");
        RETURN_IF_ERROR(skip_string());
        RETURN_IF_ERROR(read_colon());
        scratch_.push_back('{');
        continue;  // its first member's value
      default:
        if (c == '-' || is_digit(c)) {
          RETURN_IF_ERROR(skip_number());
          break;
        }
        return error_at_next("expected value");
    }
    // A value was taken: close what ends here, then go on with the next element or member.
    for (;;) {
      if (scratch_.empty()) return ok_status();
      const char open = scratch_.back();
      if (open == '[') {
        ASSIGN_OR_RETURN(bool more, next_array_element(false));
        if (more) break;
        advance();  // ']'
      } else {
        ASSIGN_OR_RETURN(bool more, next_object_key(false));
        if (more) {
          RETURN_IF_ERROR(skip_string());
          RETURN_IF_ERROR(read_colon());
          break;
        }
        advance();  // '}'
      }
      scratch_.pop_back();
    }
  }
}

void JsonTextInput::wipe_scratch() {
  wipe_text(scratch_);
  // The decoded strings' buffer keeps its size: it is reused as it is.
  if (decoded_.capacity() > 0) explicit_bzero(decoded_.data(), decoded_.capacity());
}

}  // namespace halvion
