// The automatic redaction of sensitive terminal text in a published Operational Trace and in
// forwarded events. A text that holds one of the marker words (in any mix of ASCII capitals
// and small letters, inside longer words too) or a network device's secret (see
// device_secret_markers.h) is replaced as a whole; so is a text that holds a secret the
// engineer typed at a password prompt (see password_prompt.h), which carries no marker word of
// its own.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/substring_set.h"
#include "records/json/json_value.h"

namespace halvion {

inline constexpr char kRedactedSensitiveText[] = "[redacted sensitive terminal text]";

// Whether the text holds a marker word or a device's secret: only A-Z are folded, so a marker
// spelt with a non-ASCII letter or split by a blank does not match.
bool holds_sensitive_marker(std::string_view text);

// The text itself, or the replacement text when it holds a marker.
std::string redact_sensitive_text(std::string_view text);

// The marker test together with the secrets typed at password prompts of one Work Session.
// The typed secrets are not looked for in what the program writes itself: a text that is one
// of the Work Session's own ids (`own_ids`: its id, its recordings', events' and evidence's)
// or has the shape of a generated id, and the timestamps inside any text (generated_texts.h).
class SensitiveTextRedactor {
 public:
  // Each typed secret is looked for exactly, as a substring; empty ones are ignored. One pass
  // over a text finds any of them.
  explicit SensitiveTextRedactor(const std::vector<std::string>& typed_secrets = {},
                                 std::vector<std::string> own_ids = {});

  bool is_sensitive(std::string_view text) const;
  // The text itself, or the replacement text when it is sensitive.
  std::string_view published(std::string_view text) const;
  // Replaces the whole text when it is sensitive.
  void redact(std::string& text) const;
  // Each line (cut at "\n") that is sensitive becomes the replacement text; other lines and
  // the line ends stay as they are.
  std::string redact_lines(std::string_view text) const;

 private:
  bool holds_typed_secret(std::string_view text) const;

  SubstringSet typed_secrets_;
  std::set<std::string, std::less<>> own_ids_;
};

// The same tree with every text passed through redact_sensitive_text, or with every text the
// redactor finds sensitive replaced; keys, numbers, booleans and null untouched.
JsonValue redact_json_value(JsonValue value);
JsonValue redact_json_value(JsonValue value, const SensitiveTextRedactor& redactor);

}  // namespace halvion
