// Binding one command argument: the value under its camelCase key in the arguments object,
// read as the parameter's kind, or the binding error with which the command is refused
// before its handler runs:
//   "invalid args `{key}` for command `{command}`: {reason}"
// where the reason is "command {command} missing required key {key}", the JSON reader's
// message for a value of the wrong kind or range (or a request record's reader message), or
// the bytes-payload text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/argument_kinds.h"
#include "app/command_request.h"
#include "base/result.h"

namespace halvion {

std::string binding_error(std::string_view command, std::string_view key, std::string_view reason);
std::string missing_key_reason(std::string_view command, std::string_view key);
std::string bytes_payload_reason(std::string_view command, std::string_view key);

// The value under `key`, or nullptr when the arguments are not an object or lack the key.
const JsonValue* find_argument(const JsonValue& arguments, std::string_view key);

// Binds the argument `key` of `command` as a T. An optional T is none when the key is
// missing or null; every other kind needs the key (a JSON value binds null too).
template <typename T>
Result<T> bind_argument(std::string_view command, std::string_view key,
                        const CommandArguments& arguments) {
  if (std::holds_alternative<RawBytesPayload>(arguments)) {
    return make_error(binding_error(command, key, bytes_payload_reason(command, key)));
  }
  const JsonValue* value = find_argument(std::get<JsonValue>(arguments), key);
  if (value == nullptr) {
    if constexpr (IsStdOptional<T>::value) {
      return T{};
    } else {
      return make_error(binding_error(command, key, missing_key_reason(command, key)));
    }
  }
  Result<T> bound = read_argument_value<T>(*value);
  if (!bound.ok()) return make_error(binding_error(command, key, bound.error()));
  return bound;
}

}  // namespace halvion
