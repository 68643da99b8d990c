// How a record is declared: its type name and its fields in declaration order, each with its
// key, an optional alias accepted on input, the member it fills and its input class. The kind
// of a field follows from the member's C++ type (see field_kind.h). The tables are constexpr
// data; the generic writers and readers in record.h walk them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "base/result.h"

namespace halvion {

// How a field is met on input.
enum class Presence {
  // The key must be present in the object form, the element in the array form.
  kRequired,
  // Only for std::optional members: null or a left-out key give none; the array form still
  // needs the element (null allowed).
  kOptional,
  // A left-out key, or an array that ends before the field, gives the default. Null is still
  // refused unless the member is a std::optional (then the default is none).
  kDefaulted,
};

template <typename T>
struct IsStdOptional : std::false_type {};
template <typename T>
struct IsStdOptional<std::optional<T>> : std::true_type {};

// What a defaulted field's default is stored as in a constexpr table: texts as string_view,
// numbers and booleans as themselves; optionals, lists and records default to their empty value.
template <typename Member>
using DefaultStorage =
    std::conditional_t<std::is_same_v<Member, std::string>, std::string_view,
                       std::conditional_t<std::is_arithmetic_v<Member>, Member, std::monostate>>;

template <typename Record, typename Member>
struct FieldSpec {
  using record_type = Record;
  using member_type = Member;

  std::string_view key;
  std::string_view alias;  // empty when the field has none
  Member Record::*member;
  Presence presence;
  DefaultStorage<Member> default_value{};
  // A test of the value beyond its kind, run on both reading roads right after the value was
  // read; its error text becomes the reading error (with the position of the value's last
  // byte in text). nullptr when the field has none.
  Status (*check)(const Member&) = nullptr;

  // A second key accepted on input for the same field (output always uses `key`).
  constexpr FieldSpec with_alias(std::string_view second_key) const {
    FieldSpec copy = *this;
    copy.alias = second_key;
    return copy;
  }

  // A value the field refuses although it is of the right kind (see `check`).
  constexpr FieldSpec with_check(Status (*test)(const Member&)) const {
    FieldSpec copy = *this;
    copy.check = test;
    return copy;
  }

  Status check_value(const Member& value) const {
    if (check == nullptr) return ok_status();
    return check(value);
  }

  bool matches(std::string_view name) const {
    return name == key || (!alias.empty() && name == alias);
  }

  Member default_member() const {
    if constexpr (std::is_same_v<Member, std::string>) {
      return std::string(default_value);
    } else if constexpr (std::is_arithmetic_v<Member>) {
      return default_value;
    } else {
      return Member{};
    }
  }
};

template <typename Record, typename Member>
constexpr FieldSpec<Record, Member> required_field(std::string_view key, Member Record::*member) {
  return {key, {}, member, Presence::kRequired, {}};
}

template <typename Record, typename Member>
constexpr FieldSpec<Record, Member> optional_field(std::string_view key, Member Record::*member) {
  static_assert(IsStdOptional<Member>::value, "an optional field needs a std::optional member");
  return {key, {}, member, Presence::kOptional, {}};
}

// Defaulted to the member type's empty value: "", 0, false, none or the empty list.
template <typename Record, typename Member>
constexpr FieldSpec<Record, Member> defaulted_field(std::string_view key, Member Record::*member) {
  return {key, {}, member, Presence::kDefaulted, {}};
}

// Defaulted to a stated value (a text or a number).
template <typename Record, typename Member>
constexpr FieldSpec<Record, Member> defaulted_field(std::string_view key, Member Record::*member,
                                                    DefaultStorage<Member> default_value) {
  return {key, {}, member, Presence::kDefaulted, default_value};
}

template <typename Record, typename... Fields>
struct RecordTable {
  using record_type = Record;
  static constexpr std::size_t kFieldCount = sizeof...(Fields);

  std::string_view name;  // the type name used in messages ("struct {name}")
  std::tuple<Fields...> fields;
};

template <typename Record, typename... Fields>
constexpr RecordTable<Record, Fields...> record_table(std::string_view name, Fields... fields) {
  static_assert((std::is_same_v<typename Fields::record_type, Record> && ...),
                "every field must belong to the record");
  static_assert(sizeof...(Fields) <= 64, "a record has at most 64 fields");
  return {name, std::tuple<Fields...>(fields...)};
}

// A record type is one for which `describe_record(const R*)` is found (by argument-dependent
// lookup, so it lives beside the struct) and returns its table.
template <typename T>
concept DescribedRecord = requires { describe_record(static_cast<const T*>(nullptr)); };

template <DescribedRecord R>
inline constexpr auto kRecordTable = describe_record(static_cast<const R*>(nullptr));

// Calls fn(field, index_constant) for each field in declaration order.
template <typename Table, typename Fn>
constexpr void for_each_field(const Table& table, Fn&& fn) {
  std::apply([&](const auto&... field) {
    std::size_t index = 0;
    (fn(field, index++), ...);
  }, table.fields);
}

// Calls fn(field) for the field at a position known only at run time; false when out of range.
template <typename Table, typename Fn>
bool visit_field(const Table& table, std::size_t index, Fn&& fn) {
  return std::apply([&](const auto&... field) {
    std::size_t i = 0;
    bool found = false;
    (void)((i++ == index ? (fn(field), found = true) : false) || ...);
    return found;
  }, table.fields);
}

// Position of the field that `key` names (its alias included), or -1.
template <typename Table>
int match_field(const Table& table, std::string_view key) {
  int result = -1;
  std::apply([&](const auto&... field) {
    int i = 0;
    (void)((field.matches(key) ? (result = i, true) : (++i, false)) || ...);
  }, table.fields);
  return result;
}

}  // namespace halvion
