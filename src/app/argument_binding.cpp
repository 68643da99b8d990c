/*
 * Builds the texts with which an argument is refused and looks up one argument's value;
 * `bind_argument` wraps a reason text in `binding_error`.
 */
#include "app/argument_binding.h"

namespace halvion {

std::string binding_error(std::string_view command, std::string_view key, std::string_view reason) {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(command).append("`: ").append(reason);
  return text;
}

std::string missing_key_reason(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command).append(" missing required key ").append(key);
  return text;
}

std::string bytes_payload_reason(std::string_view command, std::string_view key) {
  std::string text = "command ";
  text.append(command)
      .append(" expected a value for key ")
      .append(key)
      .append(" but the IPC call used a bytes payload");
  return text;
}

// A key that holds null still gives a non-null pointer, which is how the binding tells null from a
// missing key.
const JsonValue* find_argument(const JsonValue& arguments, std::string_view key) {
  if (!arguments.is_object()) return nullptr;
  return arguments.as_object().find(key);
}

}  // namespace halvion
