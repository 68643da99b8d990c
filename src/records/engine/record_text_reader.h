// Reading declared records straight from JSON text or bytes, in one pass, filling the record
// in place: no value tree is built, values under unknown keys are skipped unbuilt, and nested
// records and lists of records are read where they stand.
//
// Object form: members in document order; a key met twice (also under its alias) fails at
// once with "duplicate field `{key}`", before its colon; at the closing brace the first
// required field not met in declaration order is "missing field `{key}`". Array form: the
// fields in declaration order; an array that ends before a field that is not defaulted is
// "invalid length {i}, expected struct {Record} with {N} elements"; elements beyond the last
// field are "trailing characters" ("trailing comma" for a lone comma before the bracket).
//
// Positions. Syntax and kind messages get their position where they arise (the core's
// error_at_next / error_at_last). The record's own messages (missing, duplicate, invalid
// length) wait until the record's closing check has run, which consumes blanks and the
// closing bracket, and then point at the last byte consumed: the closing brace of a record
// missing a field, the blank after a repeated key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "records/engine/field_kind.h"
#include "records/engine/record_messages.h"
#include "records/engine/record_table.h"
#include "records/json/json_describe.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"
#include "records/json/json_value_reader.h"

namespace halvion {
namespace record_text_detail {

// The reading state of one record read: the input and the first failure. A failure is either
// final (its text carries the position suffix) or pending (a record-level message that gets
// the position once the enclosing record's closing check has run).
struct TextReader {
  JsonTextInput& in;
  std::string error;
  bool pending = false;

  bool fail(Error e) {
    error = std::move(e.message);
    pending = false;
    return false;
  }
  bool fail(Status status) { return fail(std::move(status).take_error()); }
  bool fail_pending(std::string message) {
    error = std::move(message);
    pending = true;
    return false;
  }
  // Gives a pending failure the position of the last byte consumed.
  void settle_position() {
    if (pending) {
      error = in.error_at_last(error).message;
      pending = false;
    }
  }
};

template <typename T>
bool read_kind(TextReader& reader, T& out);

// A scalar of the wrong kind is consumed to be described and named at its last byte; an
// array or object is not consumed and named at the byte before its bracket.
inline bool fail_wrong_kind(TextReader& reader, const JsonToken& token, std::string_view expected) {
  return reader.fail(reader.in.error_at_last(invalid_type_message(token, expected)));
}

// A field's value by its kind, then the field's own test of the value, named at its last byte.
template <typename Field, typename Member>
bool read_field(TextReader& reader, const Field& field, Member& out) {
  if (!read_kind(reader, out)) return false;
  Status checked = field.check_value(out);
  if (!checked.ok()) return reader.fail(reader.in.error_at_last(checked.error()));
  return true;
}

// Whether every key of R is plain ASCII with no quote, backslash or control byte, so that a
// key of the input equal to it byte for byte, closing quote included, is that key in either
// form (no escape can hide in it, and it is valid UTF-8).
template <DescribedRecord R>
inline constexpr bool kPlainKeys = std::apply(
    [](const auto&... field) {
      auto plain = [](std::string_view key) {
        for (char ch : key) {
          const auto c = static_cast<unsigned char>(ch);
          if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return false;
        }
        return true;
      };
      return (plain(field.key) && ...);
    },
    kRecordTable<R>.fields);

template <DescribedRecord R>
bool read_object_members(TextReader& reader, R& record) {
  constexpr auto& table = kRecordTable<R>;
  JsonTextInput& in = reader.in;
  std::uint64_t seen = 0;
  std::size_t expected = 0;
  for (bool first = true;; first = false) {
    // Well-formed input takes the inline shortcut; the full call names any fault.
    if (!in.take_key_start(first)) {
      Result<bool> more = in.next_object_key(first);
      if (!more.ok()) return reader.fail(std::move(more).take_error());
      if (!*more) break;
    }
    // Members usually come in declaration order: the key of the field after the last one met
    // is compared where it lies, with no scan for the key's end.
    int index = -1;
    if constexpr (kPlainKeys<R>) {
      if (expected < table.kFieldCount) {
        visit_field(table, expected, [&](const auto& field) {
          if (in.take_key_text(field.key)) index = static_cast<int>(expected);
        });
      }
    }
    if (index < 0) {
      std::string_view key;
      if (!in.take_plain_key(key)) {
        Result<std::string_view> read = in.read_string();
        if (!read.ok()) return reader.fail(std::move(read).take_error());
        key = *read;
      }
      index = match_field(table, key);
    }
    if (index >= 0 && (seen & (std::uint64_t{1} << index))) {
      std::string message;
      visit_field(table, static_cast<std::size_t>(index),
                  [&](const auto& field) { message = duplicate_field_message(field.key); });
      return reader.fail_pending(std::move(message));
    }
    if (!in.take_colon()) {
      Status colon = in.read_colon();
      if (!colon.ok()) return reader.fail(std::move(colon));
    }
    if (index < 0) {
      Status skipped = in.skip_value();
      if (!skipped.ok()) return reader.fail(std::move(skipped));
      continue;
    }
    bool ok = true;
    visit_field(table, static_cast<std::size_t>(index),
                [&](const auto& field) { ok = read_field(reader, field, record.*field.member); });
    if (!ok) return false;
    seen |= std::uint64_t{1} << index;
    expected = static_cast<std::size_t>(index) + 1;
  }
  bool ok = true;
  for_each_field(table, [&](const auto& field, std::size_t index) {
    if (!ok || (seen & (std::uint64_t{1} << index))) return;
    if (field.presence == Presence::kRequired) {
      ok = reader.fail_pending(missing_field_message(field.key));
    } else {
      record.*field.member = field.default_member();
    }
  });
  return ok;
}

template <DescribedRecord R>
bool read_array_elements(TextReader& reader, R& record) {
  constexpr auto& table = kRecordTable<R>;
  bool ok = true;
  bool ended = false;
  for_each_field(table, [&](const auto& field, std::size_t index) {
    if (!ok) return;
    if (!ended) {
      Result<bool> more = reader.in.next_array_element(index == 0);
      if (!more.ok()) {
        ok = reader.fail(std::move(more).take_error());
        return;
      }
      ended = !*more;
    }
    if (!ended) {
      ok = read_field(reader, field, record.*field.member);
    } else if (field.presence == Presence::kDefaulted) {
      record.*field.member = field.default_member();
    } else {
      ok = reader.fail_pending(invalid_length_message(index, table.name, table.kFieldCount));
    }
  });
  return ok;
}

template <DescribedRecord R>
bool read_record(TextReader& reader, R& record) {
  JsonTextInput& in = reader.in;
  const int c = in.peek();
  if (c != '{' && c != '[') {
    Result<JsonToken> token = in.read_token();
    if (!token.ok()) return reader.fail(std::move(token).take_error());
    return fail_wrong_kind(reader, *token, struct_expectation(kRecordTable<R>.name));
  }
  Status entered = in.enter_nested();
  if (!entered.ok()) return reader.fail(std::move(entered));
  in.advance();
  bool ok;
  // The closing check runs whether or not the form succeeded: it moves the position at which
  // a pending message is reported.
  if (c == '{') {
    ok = read_object_members(reader, record);
    in.close_object();
  } else {
    ok = read_array_elements(reader, record);
    Status closed = in.close_record_array();
    if (ok && !closed.ok()) ok = reader.fail(std::move(closed));
  }
  in.leave_nested();
  reader.settle_position();
  return ok;
}

template <typename Element>
bool read_list(TextReader& reader, std::vector<Element>& out) {
  JsonTextInput& in = reader.in;
  if (in.peek() != '[') {
    Result<JsonToken> token = in.read_token();
    if (!token.ok()) return reader.fail(std::move(token).take_error());
    return fail_wrong_kind(reader, *token, "a sequence");
  }
  Status entered = in.enter_nested();
  if (!entered.ok()) return reader.fail(std::move(entered));
  in.advance();
  out.clear();
  bool ok = true;
  for (bool first = true;; first = false) {
    Result<bool> more = in.next_array_element(first);
    if (!more.ok()) {
      ok = reader.fail(std::move(more).take_error());
      break;
    }
    if (!*more) break;
    out.emplace_back();
    if (!read_kind(reader, out.back())) {
      ok = false;
      break;
    }
  }
  in.close_array();
  in.leave_nested();
  if (!ok) out.clear();
  return ok;
}

template <typename T>
bool read_kind(TextReader& reader, T& out) {
  JsonTextInput& in = reader.in;
  if constexpr (std::is_same_v<T, JsonValue>) {
    Result<JsonValue> value = read_json_value(in);
    if (!value.ok()) return reader.fail(std::move(value).take_error());
    out = std::move(value).value();
    return true;
  } else if constexpr (IsStdOptional<T>::value) {
    if (in.peek() == 'n') {
      // Exactly "null", else "expected ident" at the first wrong letter.
      Result<JsonToken> token = in.read_token();
      if (!token.ok()) return reader.fail(std::move(token).take_error());
      out.reset();
      return true;
    }
    if (!out.has_value()) out.emplace();
    return read_kind(reader, *out);
  } else if constexpr (DescribedRecord<T>) {
    return read_record(reader, out);
  } else if constexpr (IsStdVector<T>::value) {
    return read_list(reader, out);
  } else {
    if constexpr (std::is_same_v<T, std::string>) {
      // The common case without building a token.
      if (in.peek() == '"') {
        // Decoded straight into the member: no copy through the reader's scratch buffer.
        Status read = in.read_string_into(out);
        if (!read.ok()) return reader.fail(std::move(read));
        return true;
      }
    }
    Result<JsonToken> token = in.read_token();
    if (!token.ok()) return reader.fail(std::move(token).take_error());
    const JsonToken& t = *token;
    if constexpr (std::is_same_v<T, std::string>) {
      if (t.kind != JsonKind::string) return fail_wrong_kind(reader, t, "a string");
      out.assign(t.string.data(), t.string.size());
      return true;
    } else if constexpr (std::is_same_v<T, SecretString>) {
      if (t.kind != JsonKind::string) {
        return reader.fail(in.error_at_last(invalid_type_without_value_message(t, "a string")));
      }
      out = SecretString(t.string);
      return true;
    } else if constexpr (std::is_same_v<T, bool>) {
      if (t.kind != JsonKind::boolean) return fail_wrong_kind(reader, t, "a boolean");
      out = t.boolean;
      return true;
    } else {
      static_assert(kIsNumberKind<T>, "unsupported field kind");
      if (t.kind != JsonKind::number) return fail_wrong_kind(reader, t, scalar_expectation<T>());
      Status converted = number_into(t.number, out);
      if (!converted.ok()) return reader.fail(in.error_at_last(converted.error()));
      return true;
    }
  }
}

template <typename T>
Result<T> read_kind_at(JsonTextInput& in) {
  TextReader reader{in, {}, false};
  T out{};
  if (!read_kind(reader, out)) {
    reader.settle_position();
    return make_error(std::move(reader.error));
  }
  return out;
}

}  // namespace record_text_detail

// One record at the reader's position (blanks may come first), object or array form; leaves
// the reader just after it without looking further. Errors carry the position suffix.
template <DescribedRecord R>
Result<R> read_record_from_text(JsonTextInput& in) {
  return record_text_detail::read_kind_at<R>(in);
}

// A value of any field kind at the reader's position, with that kind's messages: a text, an
// optional integer, a list of records, ...
template <typename T>
Result<T> read_kind_from_text(JsonTextInput& in) {
  return record_text_detail::read_kind_at<T>(in);
}

// A whole document holding one record (or a value of any field kind): only blanks may follow
// it ("trailing characters"). The bytes form also checks that every text read is UTF-8.
template <typename T>
Result<T> parse_record_document(std::string_view input, JsonInputForm form) {
  JsonTextInput in(input, form);
  ASSIGN_OR_RETURN(T value, record_text_detail::read_kind_at<T>(in));
  RETURN_IF_ERROR(in.expect_end());
  return value;
}

template <typename T>
Result<T> parse_record_text(std::string_view text) {
  return parse_record_document<T>(text, JsonInputForm::text);
}

template <typename T>
Result<T> parse_record_bytes(std::string_view bytes) {
  return parse_record_document<T>(bytes, JsonInputForm::bytes);
}

}  // namespace halvion
