/*
 * Turns a JsonValue tree into text by recursive descent. append_json_value appends a scalar
 * through one json_writer primitive; for a container it drives a JsonContainerWriter and calls
 * itself on each member value, one level deeper. Every depth appends to the same string, so the
 * text grows strictly left to right. The two write_ functions start that walk at level 0 with a
 * fresh buffer.
 */
#include "records/json/json_value_writer.h"

#include <type_traits>
#include <variant>

namespace halvion {

void append_json_value(std::string& out, const JsonValue& value, JsonLayout layout,
                       int level) {
  std::visit(
      [&](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          append_json_null(out);
        } else if constexpr (std::is_same_v<T, bool>) {
          append_json_bool(out, v);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          append_json_unsigned(out, v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          append_json_integer(out, v);
        } else if constexpr (std::is_same_v<T, double>) {
          append_json_float(out, v);
        } else if constexpr (std::is_same_v<T, std::string>) {
          append_json_string(out, v);
        } else if constexpr (std::is_same_v<T, JsonArray>) {
          JsonContainerWriter array(out, layout, level, JsonContainer::array);
          for (const JsonValue& element : v) {
            array.element();
            // The separator must already be in `out` here, so element() comes first. With `level`
            // 0 the element is written at level 1.
            append_json_value(out, element, layout, array.inner_level());
          }
          // No destructor closes the bracket, so end() is needed for an empty array too.
          array.end();
        } else {
          JsonContainerWriter object(out, layout, level, JsonContainer::object);
          for (const JsonMember& member : v) {
            object.key(member.key);
            append_json_value(out, member.value, layout, object.inner_level());
          }
          object.end();
        }
      },
      value.storage());
}

std::string write_json_compact(const JsonValue& value) {
  std::string out = make_json_buffer();
  append_json_value(out, value, JsonLayout::compact, 0);
  return out;
}

std::string write_json_pretty(const JsonValue& value) {
  std::string out = make_json_buffer();
  append_json_value(out, value, JsonLayout::pretty, 0);
  return out;
}

}  // namespace halvion
