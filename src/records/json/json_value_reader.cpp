/*
 * Builds a value tree by recursive descent: read_json_value turns a scalar token straight into a
 * value, and for a bracket calls a body reader, which calls it back for each element or member.
 * parse_json_value wraps that for a whole document. An error ends the read and is returned without
 * a partial tree.
 */
#include "records/json/json_value_reader.h"

#include <string>
#include <utility>
#include <vector>

namespace halvion {
namespace {

Result<JsonValue> read_array_body(JsonTextInput& in) {
  JsonArray elements;
  for (bool first = true;; first = false) {
    ASSIGN_OR_RETURN(bool more, in.next_array_element(first));
    if (!more) break;
    ASSIGN_OR_RETURN(JsonValue element, read_json_value(in));
    elements.push_back(std::move(element));
  }
  in.close_array();
  return JsonValue(std::move(elements));
}

Result<JsonValue> read_object_body(JsonTextInput& in) {
  std::vector<JsonMember> members;
  for (bool first = true;; first = false) {
    ASSIGN_OR_RETURN(bool more, in.next_object_key(first));
    if (!more) break;
    ASSIGN_OR_RETURN(std::string_view key_view, in.read_string());
    // Copied because reading the value moves the reader on, and the view may not last that long.
    std::string key(key_view);
    RETURN_IF_ERROR(in.read_colon());
    ASSIGN_OR_RETURN(JsonValue value, read_json_value(in));
    members.push_back(JsonMember{std::move(key), std::move(value)});
  }
  in.close_object();
  return JsonValue(JsonObject::from_members(std::move(members)));
}

}  // namespace

Result<JsonValue> read_json_value(JsonTextInput& in) {
  ASSIGN_OR_RETURN(JsonToken token, in.read_token());
  switch (token.kind) {
    case JsonKind::null: return JsonValue();
    case JsonKind::boolean: return JsonValue(token.boolean);
    case JsonKind::number: return token.number.to_value();
    case JsonKind::string: return JsonValue(std::string(token.string));
    case JsonKind::array:
    case JsonKind::object: break;
  }
  RETURN_IF_ERROR(in.enter_nested());
  in.advance();  // the bracket
  // The result is held rather than returned at once, so that leave_nested also runs after a failed
  // body.
  Result<JsonValue> result =
      token.kind == JsonKind::array ? read_array_body(in) : read_object_body(in);
  in.leave_nested();
  return result;
}

Result<JsonValue> parse_json_value(std::string_view input, JsonInputForm form) {
  JsonTextInput in(input, form);
  Result<JsonValue> value = read_json_value(in);
  // Trailing input is checked only after a good value, so the first error is the one reported.
  Status end = value.ok() ? in.expect_end() : ok_status();
  // Command arguments can hold a password: no decoded copy of it stays in the reader.
  in.wipe_scratch();
  if (!end.ok()) return std::move(end).take_error();
  return value;
}

}  // namespace halvion
