// How a handler's success value goes to the page, by the kind of reply:
//   nothing   "null"
//   count     the unsigned count in decimal digits
//   text      one JSON string literal
//   record    the record's compact form
//   list      "[" compact records separated by "," "]"; "[]" when empty (also a list the
//             handler wrote itself as CompactJsonList)
// A failure goes as the handler's error text, unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/command_request.h"
#include "base/result.h"
#include "records/engine/record.h"
#include "records/json/json_writer.h"

namespace halvion {

enum class ReplyKind { nothing, count, text, record, list };

template <typename Value>
struct ReplyForm;

template <>
struct ReplyForm<Status> {
  static constexpr ReplyKind kind = ReplyKind::nothing;
  static CommandAnswer write(Status status) {
    if (!status.ok()) return std::move(status).take_error();
    return std::string("null");
  }
};

template <>
struct ReplyForm<Result<std::uint64_t>> {
  static constexpr ReplyKind kind = ReplyKind::count;
  static CommandAnswer write(Result<std::uint64_t> count) {
    if (!count.ok()) return std::move(count).take_error();
    return std::to_string(*count);
  }
};

template <>
struct ReplyForm<Result<std::string>> {
  static constexpr ReplyKind kind = ReplyKind::text;
  static CommandAnswer write(Result<std::string> text) {
    if (!text.ok()) return std::move(text).take_error();
    std::string out = make_json_buffer();
    append_json_string(out, *text);
    return out;
  }
};

template <DescribedRecord R>
struct ReplyForm<Result<R>> {
  static constexpr ReplyKind kind = ReplyKind::record;
  static CommandAnswer write(Result<R> record) {
    if (!record.ok()) return std::move(record).take_error();
    return record_to_compact_json(*record);
  }
};

template <DescribedRecord R>
struct ReplyForm<Result<std::vector<R>>> {
  static constexpr ReplyKind kind = ReplyKind::list;
  static CommandAnswer write(Result<std::vector<R>> list) {
    if (!list.ok()) return std::move(list).take_error();
    return record_to_compact_json(*list);
  }
};

// A list of records that the handler wrote itself in the list form above, record by record
// as it read them, so that a long list is never held twice (as records and as text).
struct CompactJsonList {
  std::string text;
};

// A text that the handler wrote itself as one JSON string literal, a piece at a time as it
// read them, so that a long text is never held twice (unquoted and quoted).
struct QuotedJsonText {
  std::string literal;
};

template <>
struct ReplyForm<Result<QuotedJsonText>> {
  static constexpr ReplyKind kind = ReplyKind::text;
  static CommandAnswer write(Result<QuotedJsonText> text) {
    if (!text.ok()) return std::move(text).take_error();
    return std::move(text).value().literal;
  }
};

template <>
struct ReplyForm<Result<CompactJsonList>> {
  static constexpr ReplyKind kind = ReplyKind::list;
  static CommandAnswer write(Result<CompactJsonList> list) {
    if (!list.ok()) return std::move(list).take_error();
    return std::move(list).value().text;
  }
};

}  // namespace halvion
