// Reading declared records from a JSON value tree (command arguments, cloud replies).
//
// Object form: members are visited in the tree's order (ascending byte order of the keys), so
// of two faulty members the one under the lower key is reported; unknown keys are passed
// over; a field met twice (only possible through an alias) is "duplicate field `{key}`"
// naming the declared key; afterwards the first required field not met in declaration order
// is "missing field `{key}`". Array form: the elements are the fields in declaration order;
// an array that ends before a field that is not defaulted is "invalid length {i}, ...", one
// with elements beyond the last field "invalid length {n}, expected fewer elements in array".
// Messages carry no position. No partial record is ever returned.
//
// `Value` is `const JsonValue` (read in place, texts copied) or `JsonValue` (a consumed reply:
// texts are moved out of the tree).
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>

#include "base/result.h"
#include "records/engine/field_kind.h"
#include "records/engine/record_messages.h"
#include "records/engine/record_table.h"
#include "records/json/json_describe.h"
#include "records/json/json_value.h"

namespace halvion {
namespace record_value_detail {

template <typename T, typename Value>
Status read_kind(Value& value, T& out);

// A field's value by its kind, then the field's own test of the value.
template <typename Field, typename Value, typename Member>
Status read_field(const Field& field, Value& value, Member& out) {
  RETURN_IF_ERROR(read_kind(value, out));
  return field.check_value(out);
}

template <DescribedRecord R, typename Array>
Status read_array_form(Array& elements, R& record) {
  constexpr auto& table = kRecordTable<R>;
  Status status;
  for_each_field(table, [&](const auto& field, std::size_t index) {
    if (!status.ok()) return;
    if (index < elements.size()) {
      status = read_field(field, elements[index], record.*field.member);
    } else if (field.presence == Presence::kDefaulted) {
      record.*field.member = field.default_member();
    } else {
      status = make_error(invalid_length_message(index, table.name, table.kFieldCount));
    }
  });
  RETURN_IF_ERROR(status);
  if (elements.size() > table.kFieldCount) {
    return make_error(too_many_elements_message(elements.size()));
  }
  return ok_status();
}

template <DescribedRecord R, typename Object>
Status read_object_form(Object& object, R& record) {
  constexpr auto& table = kRecordTable<R>;
  std::uint64_t seen = 0;
  for (auto& member : object) {
    const int index = match_field(table, member.key);
    if (index < 0) continue;
    const std::uint64_t bit = std::uint64_t{1} << index;
    Status status;
    visit_field(table, static_cast<std::size_t>(index), [&](const auto& field) {
      if (seen & bit) {
        status = make_error(duplicate_field_message(field.key));
      } else {
        status = read_field(field, member.value, record.*field.member);
      }
    });
    RETURN_IF_ERROR(status);
    seen |= bit;
  }
  Status status;
  for_each_field(table, [&](const auto& field, std::size_t index) {
    if (!status.ok() || (seen & (std::uint64_t{1} << index))) return;
    if (field.presence == Presence::kRequired) {
      status = make_error(missing_field_message(field.key));
    } else {
      record.*field.member = field.default_member();
    }
  });
  return status;
}

template <DescribedRecord R, typename Value>
Status read_record(Value& value, R& record) {
  if (value.is_object()) return read_object_form(value.as_object(), record);
  if (value.is_array()) return read_array_form(value.as_array(), record);
  return make_error(invalid_type_message(value, struct_expectation(kRecordTable<R>.name)));
}

template <typename T, typename Value>
Status read_kind(Value& value, T& out) {
  if constexpr (std::is_same_v<T, JsonValue>) {
    if constexpr (std::is_const_v<Value>) {
      out = value;
    } else {
      out = std::move(value);
    }
    return ok_status();
  } else if constexpr (IsStdOptional<T>::value) {
    if (value.is_null()) {
      out.reset();
      return ok_status();
    }
    typename T::value_type inner{};
    RETURN_IF_ERROR(read_kind(value, inner));
    out = std::move(inner);
    return ok_status();
  } else if constexpr (DescribedRecord<T>) {
    return read_record(value, out);
  } else {
    const auto wrong_kind = [&] {
      return make_error(invalid_type_message(value, scalar_expectation<T>()));
    };
    if constexpr (std::is_same_v<T, std::string>) {
      if (!value.is_string()) return wrong_kind();
      if constexpr (std::is_const_v<Value>) {
        out = value.as_string();
      } else {
        out = std::move(value.as_string());
      }
      return ok_status();
    } else if constexpr (std::is_same_v<T, SecretString>) {
      if (!value.is_string()) {
        return make_error(invalid_type_without_value_message(value, "a string"));
      }
      out = SecretString(std::string_view(value.as_string()));
      return ok_status();
    } else if constexpr (std::is_same_v<T, bool>) {
      if (!value.is_bool()) return wrong_kind();
      out = value.as_bool();
      return ok_status();
    } else if constexpr (kIsNumberKind<T>) {
      if (!value.is_number()) return wrong_kind();
      return number_into(json_number_of(value), out);
    } else {
      static_assert(IsStdVector<T>::value, "unsupported field kind");
      if (!value.is_array()) return wrong_kind();
      auto& elements = value.as_array();
      T list;
      list.resize(elements.size());
      for (std::size_t i = 0; i < elements.size(); ++i) {
        RETURN_IF_ERROR(read_kind(elements[i], list[i]));
      }
      out = std::move(list);
      return ok_status();
    }
  }
}

}  // namespace record_value_detail

// A record from a JSON value: an object goes to the object form, an array to the array form,
// anything else fails with "invalid type: {what}, expected struct {Record}".
template <DescribedRecord R>
Result<R> read_record_from_json_value(const JsonValue& value) {
  R record{};
  RETURN_IF_ERROR(record_value_detail::read_record(value, record));
  return record;
}

// The same for a value the caller gives up: its texts are moved into the record.
template <DescribedRecord R>
Result<R> read_record_from_owned_json_value(JsonValue&& value) {
  R record{};
  RETURN_IF_ERROR(record_value_detail::read_record(value, record));
  return record;
}

// The object form from the members of a JSON object.
template <DescribedRecord R>
Result<R> read_record_from_object(const JsonObject& object) {
  R record{};
  RETURN_IF_ERROR(record_value_detail::read_object_form(object, record));
  return record;
}

// The array form from the elements of a JSON array.
template <DescribedRecord R>
Result<R> read_record_from_array(const JsonArray& elements) {
  R record{};
  RETURN_IF_ERROR(record_value_detail::read_array_form(elements, record));
  return record;
}

// A value of any field kind (a list of records, an optional text, ...) from a JSON value,
// with the kind's messages: for example the `workspaces` list of a reply.
template <typename T>
Result<T> read_kind_from_json_value(const JsonValue& value) {
  T out{};
  RETURN_IF_ERROR(record_value_detail::read_kind(value, out));
  return out;
}

}  // namespace halvion
