// Reading a command parameter from the JSON value under its key is reading a field kind from
// a value (records/engine/field_kind.h): texts, optional texts (null is none), booleans,
// u16 and u32 in range, JSON values (null included) and request records in object or array
// form, with the engine's messages. A missing key is the binding's own business.
#pragma once

#include "base/result.h"
#include "records/engine/record.h"
#include "records/json/json_value.h"

namespace halvion {

template <typename T>
Result<T> read_argument_value(const JsonValue& value) {
  return read_kind_from_json_value<T>(value);
}

}  // namespace halvion
