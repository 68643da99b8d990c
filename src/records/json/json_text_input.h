// JsonTextInput: the reading state of one whole-document read of JSON text or bytes. Record
// readers and the value reader pull tokens from it front to back, in one pass, without a tree.
//
// Blanks are exactly space, tab, line feed and carriage return; peek() skips them, so every
// reading call may be made with blanks still in front of the token.
//
// Positions. Every message of a text reader ends in " at line {line} column {column}":
// line is 1 plus the line feeds before the position, column the number of bytes from the
// start of that line up to and including the byte at the position (an empty input gives
// line 1 column 0; a line feed at the position stands at column 0 of the line it begins,
// so an array of the wrong kind that begins a line is named at column 0). Two positions
// are used:
//   - error_at_next(): the byte the reader is looking at (the unexpected character, the
//     bracket that exceeds the nesting budget); at the end of the input, the last byte.
//     The syntax messages of the tokenizer all point there (inside a literal, number,
//     string or escape this is the last byte read).
//   - error_at_last(): the last byte consumed; data messages use it ("missing field" after
//     the closing brace, a scalar of the wrong kind after it was consumed to be described,
//     an array or object of the wrong kind before its bracket).
//
// The bytes form differs from the text form only in that every string read as a key or a
// value (read_string) must be valid UTF-8, else "invalid unicode code point" at its closing
// quote. Skipped values are checked for form only.
//
// Typical object loop of a reader (see json_value_reader.cpp for a complete one):
//   RETURN_IF_ERROR(in.enter_nested());   // at the '{', before it is consumed
//   in.advance();
//   for (bool first = true;; first = false) {
//     ASSIGN_OR_RETURN(bool more, in.next_object_key(first));
//     if (!more) break;
//     ASSIGN_OR_RETURN(std::string_view key, in.read_string());
//     RETURN_IF_ERROR(in.read_colon());
//     ... read or in.skip_value() ...
//   }
//   in.close_object();  in.leave_nested();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "records/json/json_value.h"

namespace halvion {

enum class JsonInputForm { text, bytes };

// A number as read: its classification and the value in that kind.
struct JsonNumber {
  JsonNumberKind kind = JsonNumberKind::unsigned_integer;
  std::uint64_t unsigned_value = 0;  // kind unsigned_integer
  std::int64_t signed_value = 0;     // kind signed_integer (always negative from text)
  double float_value = 0.0;          // kind floating

  // A number of the value tree in the same form; `value` must be a number.
  static JsonNumber from_value(const JsonValue& value);
  JsonValue to_value() const;
  // Any kind converted to the nearest double.
  double to_double() const;
};

// One value as the tokenizer met it. For arrays and objects only the kind is known: their
// bracket is not consumed. `string` points into the input or into the scratch buffer and
// stays valid until the next read.
struct JsonToken {
  JsonKind kind = JsonKind::null;
  bool boolean = false;
  JsonNumber number;
  std::string_view string;
};

// Where an error stands, as the suffix reports it.
struct JsonTextPosition {
  std::size_t line = 1;
  std::size_t column = 0;
};

class JsonTextInput {
 public:
  // Objects and arrays that may be open inside one another, plus one: the 128th fails.
  static constexpr int kNestingBudget = 128;
  static constexpr int kEnd = -1;

  // `input` is borrowed and must outlive the JsonTextInput.
  explicit JsonTextInput(std::string_view input, JsonInputForm form = JsonInputForm::text);

  JsonInputForm form() const { return form_; }
  std::string_view input() const { return input_; }
  // Byte offset of the next unread byte.
  std::size_t position() const { return pos_; }

  // Skips blanks and returns the next byte (0..255) without consuming it, or kEnd.
  int peek();
  // Consumes the byte peek() returned.
  void advance() { ++pos_; }

  // --- Errors --------------------------------------------------------------------------
  // `message` followed by the position suffix; see the top of this file.
  Error error_at_next(std::string_view message) const;
  Error error_at_last(std::string_view message) const;
  // The position whose column counts `end` bytes of the input (the byte at end-1 included).
  JsonTextPosition position_of(std::size_t end) const;
  // "{message} at line {line} column {column}" for the position of `end`.
  Error error_ending_at(std::size_t end, std::string_view message) const;

  // --- Nesting budget ------------------------------------------------------------------
  // Takes one unit before an object's or array's bracket is consumed; with the budget spent
  // fails with "recursion limit exceeded" at the bracket. Give it back with leave_nested()
  // when the object or array ends, whether it succeeded or not.
  Status enter_nested();
  void leave_nested() { ++budget_; }
  int nesting_budget() const { return budget_; }

  // --- Structure -----------------------------------------------------------------------
  // After an object's "{" was consumed (first = true) or after a member's value: whether a
  // key follows (its quote is next, not consumed). false when "}" is next (not consumed).
  // Messages: "EOF while parsing an object", "key must be a string", "expected `,` or `}`",
  // "trailing comma", "EOF while parsing a value" (end right after a comma).
  Result<bool> next_object_key(bool first);
  // ":" after a key: "expected `:`", or "EOF while parsing an object".
  Status read_colon();
  // Skips blanks and consumes the "}" if it stands there.
  void close_object();

  // Inline shortcuts of next_object_key, read_string and read_colon for the record readers'
  // hot loop (a call and a Result each would cost more than the work), for
  // well-formed input only: true when the common case stands there, which is then consumed
  // (a key's quote is left for read_string). On false only blanks were consumed, and the full
  // call gives the answer and its message.
  //   take_key_start(true):  '"' right after the '{'
  //   take_key_start(false): ',' and then '"' after a member's value
  bool take_key_start(bool first) {
    if (!at_byte(first ? '"' : ',')) return false;
    if (first) return true;
    std::size_t next = pos_ + 1;
    while (next < input_.size() && is_blank_byte(input_[next])) ++next;
    if (next >= input_.size() || input_[next] != '"') return false;
    pos_ = next;
    return true;
  }
  // Shortcut of read_string for a key, at its opening quote: plain ASCII up to the closing
  // quote (no escape, no control byte, nothing of 0x80 or above, so valid in either form)
  // is taken where it lies. The view stays valid as long as the input.
  bool take_plain_key(std::string_view& key) {
    const std::size_t n = input_.size();
    for (std::size_t i = pos_ + 1; i < n; ++i) {
      const auto c = static_cast<unsigned char>(input_[i]);
      if (c == '"') {
        key = input_.substr(pos_ + 1, i - pos_ - 1);
        pos_ = i + 1;
        return true;
      }
      if (c == '\\' || c < 0x20 || c >= 0x80) return false;
    }
    return false;
  }
  // At a key's opening quote: whether the key is exactly `text`, which must be plain ASCII
  // (no quote, backslash or control byte); if so it is consumed with its closing quote.
  bool take_key_text(std::string_view text) {
    const std::size_t close = pos_ + 1 + text.size();
    if (close >= input_.size() || input_[close] != '"' ||
        input_.compare(pos_ + 1, text.size(), text) != 0) {
      return false;
    }
    pos_ = close + 1;
    return true;
  }
  bool take_colon() {
    if (!at_byte(':')) return false;
    ++pos_;
    return true;
  }

  // After an array's "[" was consumed (first = true) or after an element: whether another
  // element follows. false when "]" is next (not consumed). Messages: "EOF while parsing a
  // list", "expected `,` or `]`", "trailing comma", "EOF while parsing a value".
  Result<bool> next_array_element(bool first);
  // The closing check of a record's array form after its last field: "]" is consumed;
  // otherwise "trailing comma" (a comma right before "]"), "trailing characters" (a further
  // element or any other byte) or "EOF while parsing a list".
  Status close_record_array();
  // Skips blanks and consumes the "]" if it stands there (after next_array_element gave
  // false it always does).
  void close_array();

  // After the whole document: only blanks may follow, else "trailing characters" at the
  // first other byte.
  Status expect_end();

  // --- Tokens --------------------------------------------------------------------------
  // A JSON string; the next byte must be its opening quote. Escapes are decoded into the
  // scratch buffer; a string without escapes is returned where it lies in the input. The
  // view stays valid only until the next read_string, read_token or skip_value (they reuse
  // the scratch buffer): match or copy a key before reading its value.
  Result<std::string_view> read_string();
  // The same string stored in `out`, which it replaces, with one allocation of its size.
  // Same checks and messages as read_string; on failure `out` is left as it was.
  Status read_string_into(std::string& out);
  // A number; the next byte must be "-" or a digit. Classified as JsonNumber says.
  Result<JsonNumber> read_number();
  // Any value: scalars are consumed whole; for "[" and "{" nothing is consumed and only
  // the kind is given. "EOF while parsing a value" at the end, "expected value" for a byte
  // that begins no value, "expected ident" for a misspelt true, false or null.
  Result<JsonToken> read_token();
  // Skips one well-formed value of any depth without recursion and without the nesting
  // budget; strings are checked for form, not decoded, and never for UTF-8.
  Status skip_value();

  // Zeroes the whole scratch buffers, the one where strings with escapes were decoded among
  // them. Readers of secrets call it once they are done, so that no decoded password stays
  // behind.
  void wipe_scratch();

 private:
  static bool is_blank_byte(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }
  // Skips blanks; whether `c` is the next byte.
  bool at_byte(char c) {
    while (pos_ < input_.size() && is_blank_byte(input_[pos_])) ++pos_;
    return pos_ < input_.size() && input_[pos_] == c;
  }
  Status read_literal(std::string_view word);
  Status read_escape(std::string& out);
  // The rest of a string whose opening quote was consumed: `special` is the offset of the
  // first quote, backslash or control byte at or after pos_. The text is decoded into
  // decoded_.
  Result<std::string_view> decode_string_rest(std::size_t special);
  Result<std::uint32_t> read_hex4();
  Status skip_string();
  Status skip_number();
  Result<JsonNumber> scan_number(bool convert);

  std::string_view input_;
  std::size_t pos_ = 0;
  JsonInputForm form_;
  int budget_ = kNestingBudget;
  std::string scratch_;   // skip_value's stack of open brackets
  std::string decoded_;   // the last escaped string read, at its front
};

}  // namespace halvion
