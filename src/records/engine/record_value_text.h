// The compact text of a record's value form (its keys in byte order at every depth), written
// straight to the buffer without building the tree, every text passed through a filter on the
// way: the same bytes as write_json_compact(record_to_value(r)) with each text filtered, for
// documents of many megabytes whose tree would cost more to build and free than to write.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "base/secret_string.h"
#include "records/engine/record_writer.h"

namespace halvion {
namespace record_value_text_detail {

// The field positions (declaration order) in the byte order of their keys.
template <DescribedRecord R>
constexpr auto fields_in_key_order() {
  constexpr auto& kRanks = record_writer_detail::kKeyRanks<R>;
  std::array<std::size_t, kRanks.size()> order{};
  for (std::size_t i = 0; i < kRanks.size(); ++i) order[kRanks[i]] = i;
  return order;
}

template <DescribedRecord R>
inline constexpr auto kFieldsInKeyOrder = fields_in_key_order<R>();

template <typename Filter>
void filter_texts(JsonValue& value, const Filter& filter) {
  for_each_text(value, [&filter](std::string& text) {
    const std::string_view kept = filter(std::string_view(text));
    if (kept.data() != text.data() || kept.size() != text.size()) text = std::string(kept);
  });
}

template <typename T, typename Filter>
void write_value(std::string& out, const T& value, const Filter& filter);

template <DescribedRecord R, typename Filter, std::size_t... Rank>
void write_members(std::string& out, const R& record, const Filter& filter,
                   std::index_sequence<Rank...>) {
  JsonContainerWriter object(out, JsonLayout::compact, 0, JsonContainer::object);
  const auto member = [&](const auto& field) {
    object.key(field.key);
    write_value(out, record.*field.member, filter);
  };
  (member(std::get<kFieldsInKeyOrder<R>[Rank]>(kRecordTable<R>.fields)), ...);
  object.end();
}

template <typename T, typename Filter>
void write_value(std::string& out, const T& value, const Filter& filter) {
  if constexpr (std::is_same_v<T, std::string>) {
    append_json_string(out, filter(std::string_view(value)));
  } else if constexpr (std::is_same_v<T, SecretString>) {
    append_json_string(out, filter(value.view()));
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    JsonValue filtered = value;
    filter_texts(filtered, filter);
    append_json_value(out, filtered);
  } else if constexpr (IsStdOptional<T>::value) {
    if (value.has_value()) {
      write_value(out, *value, filter);
    } else {
      append_json_null(out);
    }
  } else if constexpr (DescribedRecord<T>) {
    constexpr std::size_t kCount = kFieldsInKeyOrder<T>.size();
    write_members(out, value, filter, std::make_index_sequence<kCount>{});
  } else if constexpr (std::is_arithmetic_v<T>) {
    // Numbers and flags as the value form writes them (a float that is not finite as null).
    record_writer_detail::write_field_value(out, value, JsonLayout::compact, 0);
  } else {
    // A list.
    JsonContainerWriter list(out, JsonLayout::compact, 0, JsonContainer::array);
    for (const auto& element : value) {
      list.element();
      write_value(out, element, filter);
    }
    list.end();
  }
}

}  // namespace record_value_text_detail

// Appends the record (or a list of records, or an optional one) as the compact text of its
// value form. `filter` maps each text (never a key) to the text to write:
// std::string_view(std::string_view); what it returns must stay alive until it is written.
template <typename T, typename Filter>
void append_record_value_compact(std::string& out, const T& value, const Filter& filter) {
  record_value_text_detail::write_value(out, value, filter);
}

}  // namespace halvion
