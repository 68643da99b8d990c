// Writes one object of a trace's observed data straight to compact text, every text (never a
// key) passed through the redaction on the way. Members go out in the order they are given:
// callers give them in the byte order of their keys, the order the value form keeps.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cloud/sensitive_text_redaction.h"
#include "records/engine/record_value_text.h"
#include "records/json/json_writer.h"

namespace halvion {

// Appends a record (or a list of records, or an optional one) in its value form, redacted.
template <typename T>
void append_redacted_record(std::string& out, const SensitiveTextRedactor& redactor,
                            const T& value) {
  append_record_value_compact(out, value, [&redactor](std::string_view text) {
    return redactor.published(text);
  });
}

class TraceTextObject {
 public:
  TraceTextObject(std::string& out, const SensitiveTextRedactor& redactor);

  TraceTextObject& text(std::string_view key, std::string_view value);
  TraceTextObject& text_or_null(std::string_view key, const std::optional<std::string>& value);
  TraceTextObject& texts(std::string_view key, std::span<const std::string_view> values);
  TraceTextObject& integer(std::string_view key, std::int64_t value);
  TraceTextObject& count(std::string_view key, std::uint64_t value);
  // Null when absent or not finite.
  TraceTextObject& number_or_null(std::string_view key, const std::optional<double>& value);
  TraceTextObject& flag(std::string_view key, bool value);
  // A value already written (and redacted) as compact text.
  TraceTextObject& written(std::string_view key, std::string_view json);

  // A record, a list of records or an optional one, in its value form.
  template <typename T>
  TraceTextObject& record(std::string_view key, const T& value) {
    object_.key(key);
    append_redacted_record(out_, redactor_, value);
    return *this;
  }

  // The key; the caller appends the value right after.
  std::string& member(std::string_view key);

  // The closing brace. Call exactly once.
  void end() { object_.end(); }

 private:
  std::string& out_;
  const SensitiveTextRedactor& redactor_;
  JsonContainerWriter object_;
};

}  // namespace halvion
