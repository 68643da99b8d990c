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

// Record keys are constants written as they stand, with no escape scan: a key that would need
// one fails to compile.
template <DescribedRecord R>
constexpr bool keys_need_no_escape() {
  bool plain = true;
  for_each_field(kRecordTable<R>, [&](const auto& field, std::size_t) {
    for (const char c : field.key) {
      if (static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\') plain = false;
    }
  });
  return plain;
}

// What comes before each field's value in the compact form, one text per field: `{"id":` for
// the first, `,"hostname":` for each after it. A record of thousands in a list then costs one
// append per field for its keys and separators.
template <DescribedRecord R>
struct CompactKeyTexts {
  static constexpr std::size_t kCount = std::remove_cvref_t<decltype(kRecordTable<R>)>::kFieldCount;
  static constexpr std::size_t kSize = [] {
    std::size_t size = 0;
    // The opening bracket or the comma, two quotes and the colon around each key.
    for_each_field(kRecordTable<R>, [&](const auto& field, std::size_t) { size += field.key.size() + 4; });
    return size;
  }();

  std::array<char, kSize> chars{};
  std::array<std::size_t, kCount + 1> starts{};

  constexpr std::string_view before(std::size_t index) const {
    return std::string_view(chars.data() + starts[index], starts[index + 1] - starts[index]);
  }
};

template <DescribedRecord R>
constexpr CompactKeyTexts<R> compact_key_texts() {
  CompactKeyTexts<R> texts;
  std::size_t at = 0;
  for_each_field(kRecordTable<R>, [&](const auto& field, std::size_t index) {
    texts.starts[index] = at;
    texts.chars[at++] = index == 0 ? '{' : ',';
    texts.chars[at++] = '"';
    for (const char c : field.key) texts.chars[at++] = c;
    texts.chars[at++] = '"';
    texts.chars[at++] = ':';
  });
  texts.starts[CompactKeyTexts<R>::kCount] = at;
  return texts;
}

template <DescribedRecord R>
inline constexpr CompactKeyTexts<R> kCompactKeyTexts = compact_key_texts<R>();

template <DescribedRecord R>
void write_record_object(std::string& out, const R& record, JsonLayout layout, int level) {
  static_assert(keys_need_no_escape<R>(), "a record key must need no escape");
  if (layout == JsonLayout::compact) {
    constexpr auto& kKeys = kCompactKeyTexts<R>;
    if constexpr (CompactKeyTexts<R>::kCount == 0) out.push_back('{');
    for_each_field(kRecordTable<R>, [&](const auto& field, std::size_t index) {
      out.append(kKeys.before(index));
      write_field_value(out, record.*field.member, layout, level + 1);
    });
    out.push_back('}');
    return;
  }
  JsonContainerWriter object(out, layout, level, JsonContainer::object);
  for_each_field(kRecordTable<R>, [&](const auto& field, std::size_t) {
    object.key(field.key);
    write_field_value(out, record.*field.member, layout, object.inner_level());
  });
  object.end();
}

template <typename T>
void write_list(std::string& out, const T& list, JsonLayout layout, int level) {
  if (layout == JsonLayout::compact) {
    out.push_back('[');
    bool first = true;
    for (const auto& element : list) {
      if (!first) out.push_back(',');
      first = false;
      write_field_value(out, element, layout, level + 1);
    }
    out.push_back(']');
    return;
  }
  JsonContainerWriter writer(out, layout, level, JsonContainer::array);
  for (const auto& element : list) {
    writer.element();
    write_field_value(out, element, layout, writer.inner_level());
  }
  writer.end();
}

template <typename T>
void write_field_value(std::string& out, const T& value, JsonLayout layout, int level) {
  if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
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
    write_list(out, value, layout, level);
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
  } else if constexpr (std::is_same_v<T, std::string_view>) {
    return JsonValue(std::string(value));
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
