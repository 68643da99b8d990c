// The three output forms of a declared record: compact text, pretty text and the value tree.
// Every field is always written, an absent optional value as null, in declaration order in
// the two text forms; the value tree orders its keys by their bytes. Writing never fails.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/secret_string.h"
#include "records/engine/record_table.h"
#include "records/json/json_value.h"
#include "records/json/json_value_writer.h"
#include "records/json/json_writer.h"

namespace halvion {
namespace record_writer_detail {

template <typename T>
void write_field_value(std::string& out, const T& value, JsonLayout layout, int level);

template <DescribedRecord R>
void write_record_object(std::string& out, const R& record, JsonLayout layout, int level) {
  JsonContainerWriter object(out, layout, level, JsonContainer::object);
  for_each_field(kRecordTable<R>, [&](const auto& field, std::size_t) {
    object.key(field.key);
    write_field_value(out, record.*field.member, layout, object.inner_level());
  });
  object.end();
}

template <typename T>
void write_field_value(std::string& out, const T& value, JsonLayout layout, int level) {
  if constexpr (std::is_same_v<T, std::string>) {
    append_json_string(out, value);
  } else if constexpr (std::is_same_v<T, SecretString>) {
    append_json_string(out, value.view());
  } else if constexpr (std::is_same_v<T, bool>) {
    append_json_bool(out, value);
  } else if constexpr (std::is_same_v<T, double>) {
    append_json_float(out, value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    append_json_integer(out, static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    append_json_unsigned(out, static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_same_v<T, JsonValue>) {
    append_json_value(out, value, layout, level);
  } else if constexpr (IsStdOptional<T>::value) {
    if (value.has_value()) {
      write_field_value(out, *value, layout, level);
    } else {
      append_json_null(out);
    }
  } else if constexpr (DescribedRecord<T>) {
    write_record_object(out, value, layout, level);
  } else {
    // A list.
    JsonContainerWriter list(out, layout, level, JsonContainer::array);
    for (const auto& element : value) {
      list.element();
      write_field_value(out, element, layout, list.inner_level());
    }
    list.end();
  }
}

// For each field in declaration order, its place when the keys stand in byte order (equal
// keys keep their declaration order, as a stable sort would).
template <DescribedRecord R>
constexpr auto key_ranks() {
  constexpr auto& table = kRecordTable<R>;
  constexpr std::size_t kCount = std::remove_cvref_t<decltype(table)>::kFieldCount;
  std::array<std::string_view, kCount> keys{};
  for_each_field(table, [&](const auto& field, std::size_t index) { keys[index] = field.key; });
  std::array<std::size_t, kCount> ranks{};
  for (std::size_t i = 0; i < kCount; ++i) {
    for (std::size_t j = 0; j < kCount; ++j) {
      if (keys[j] < keys[i] || (keys[j] == keys[i] && j < i)) ++ranks[i];
    }
  }
  return ranks;
}

template <DescribedRecord R>
inline constexpr auto kKeyRanks = key_ranks<R>();

template <typename T>
JsonValue field_to_value(const T& value) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                std::is_same_v<T, JsonValue>) {
    return JsonValue(value);
  } else if constexpr (std::is_same_v<T, SecretString>) {
    return JsonValue(value.view());
  } else if constexpr (std::is_same_v<T, double>) {
    if (!std::isfinite(value)) return JsonValue();
    return JsonValue(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return JsonValue(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    return JsonValue(static_cast<std::uint64_t>(value));
  } else if constexpr (IsStdOptional<T>::value) {
    if (!value.has_value()) return JsonValue();
    return field_to_value(*value);
  } else if constexpr (DescribedRecord<T>) {
    // Each member goes straight to its place in byte order: setting them one by one grows
    // and shifts the vector for every key, and a Work Session's records number in the tens
    // of thousands.
    constexpr auto& kRanks = kKeyRanks<T>;
    std::vector<JsonMember> members(kRanks.size());
    for_each_field(kRecordTable<T>, [&](const auto& field, std::size_t index) {
      JsonMember& member = members[kRanks[index]];
      member.key = field.key;
      member.value = field_to_value(value.*field.member);
    });
    return JsonValue(JsonObject::from_members(std::move(members)));
  } else {
    JsonArray array;
    array.reserve(value.size());
    for (const auto& element : value) array.push_back(field_to_value(element));
    return JsonValue(std::move(array));
  }
}

}  // namespace record_writer_detail

// Appends the record (or a list of records) as compact text: no blank, no line break.
template <typename T>
void append_record_compact(std::string& out, const T& value) {
  record_writer_detail::write_field_value(out, value, JsonLayout::compact, 0);
}

// Appends the record (or a list of records) as pretty text: two blanks per level, no final
// line feed.
template <typename T>
void append_record_pretty(std::string& out, const T& value) {
  record_writer_detail::write_field_value(out, value, JsonLayout::pretty, 0);
}

template <typename T>
std::string record_to_compact_json(const T& value) {
  std::string out = make_json_buffer();
  append_record_compact(out, value);
  return out;
}

template <typename T>
std::string record_to_pretty_json(const T& value) {
  std::string out = make_json_buffer();
  append_record_pretty(out, value);
  return out;
}

// The value tree of a record (an object with its keys in byte order) or of a list of records.
template <typename T>
JsonValue record_to_value(const T& value) {
  return record_writer_detail::field_to_value(value);
}

}  // namespace halvion
