/*
 * Each call writes one member straight into the caller's string: object_ puts the key, then the
 * value is appended to that same string. A value must therefore follow its key directly, with
 * nothing else written to the string in between. String values given to text, text_or_null and
 * texts pass through the redactor first, while numbers, flags and the JSON given to written go out
 * as they are.
 */
#include "cloud/trace_text_object.h"

namespace halvion {

TraceTextObject::TraceTextObject(std::string& out, const SensitiveTextRedactor& redactor)
    : out_(out), redactor_(redactor), object_(out, JsonLayout::compact, 0, JsonContainer::object) {}

TraceTextObject& TraceTextObject::text(std::string_view key, std::string_view value) {
  object_.key(key);
  append_json_string(out_, redactor_.published(value));
  return *this;
}

// A present value returns through text(), which writes the key itself; writing the key before the
// branch would put it out twice.
TraceTextObject& TraceTextObject::text_or_null(std::string_view key,
                                               const std::optional<std::string>& value) {
  if (value) return text(key, *value);
  object_.key(key);
  append_json_null(out_);
  return *this;
}

TraceTextObject& TraceTextObject::texts(std::string_view key,
                                        std::span<const std::string_view> values) {
  object_.key(key);
  // The list writes into the same string as the object, so it has to be ended before the next
  // member begins.
  JsonContainerWriter list(out_, JsonLayout::compact, 0, JsonContainer::array);
  for (std::string_view value : values) {
    list.element();
    append_json_string(out_, redactor_.published(value));
  }
  list.end();
  return *this;
}

TraceTextObject& TraceTextObject::integer(std::string_view key, std::int64_t value) {
  object_.key(key);
  append_json_integer(out_, value);
  return *this;
}

TraceTextObject& TraceTextObject::count(std::string_view key, std::uint64_t value) {
  object_.key(key);
  append_json_unsigned(out_, value);
  return *this;
}

TraceTextObject& TraceTextObject::number_or_null(std::string_view key,
                                                 const std::optional<double>& value) {
  object_.key(key);
  if (value) {
    append_json_float(out_, *value);
  } else {
    append_json_null(out_);
  }
  return *this;
}

TraceTextObject& TraceTextObject::flag(std::string_view key, bool value) {
  object_.key(key);
  append_json_bool(out_, value);
  return *this;
}

// The JSON is appended verbatim, so it must be exactly one complete value.
TraceTextObject& TraceTextObject::written(std::string_view key, std::string_view json) {
  object_.key(key);
  out_.append(json);
  return *this;
}

std::string& TraceTextObject::member(std::string_view key) {
  object_.key(key);
  return out_;
}

}  // namespace halvion
