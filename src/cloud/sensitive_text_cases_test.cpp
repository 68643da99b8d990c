// The marker test and the password prompt test against the table the page is tested with too
// (tests/fixtures/sensitive-text-cases.json), so the two sides keep one rule.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "cloud/password_prompt.h"
#include "cloud/sensitive_text_redaction.h"
#include "records/json/json_value.h"
#include "records/json/json_value_reader.h"

namespace halvion {
namespace {

JsonValue cases() {
  std::ifstream file(HALVION_SENSITIVE_TEXT_CASES);
  std::stringstream text;
  text << file.rdbuf();
  Result<JsonValue> value = parse_json_value(text.str());
  EXPECT_TRUE(value.ok()) << HALVION_SENSITIVE_TEXT_CASES;
  return value.ok() ? std::move(value).value() : JsonValue(JsonObject());
}

const JsonArray& table(const JsonValue& all, std::string_view name) {
  static const JsonArray none;
  const JsonValue* found = all.is_object() ? all.as_object().find(name) : nullptr;
  EXPECT_TRUE(found && found->is_array() && !found->as_array().empty()) << name;
  return found && found->is_array() ? found->as_array() : none;
}

TEST(SensitiveTextCases, MarkerTest) {
  const JsonValue all = cases();
  for (const JsonValue& row : table(all, "markers")) {
    const std::string& text = row.as_object().find("text")->as_string();
    const bool sensitive = row.as_object().find("sensitive")->as_bool();
    EXPECT_EQ(holds_sensitive_marker(text), sensitive) << text;
    EXPECT_EQ(redact_sensitive_text(text), sensitive ? "[redacted sensitive terminal text]" : text);
  }
}

TEST(SensitiveTextCases, PasswordPromptTest) {
  const JsonValue all = cases();
  for (const JsonValue& row : table(all, "passwordPrompts")) {
    const std::string& line = row.as_object().find("line")->as_string();
    const bool prompt = row.as_object().find("prompt")->as_bool();
    EXPECT_EQ(is_password_prompt_line(line), prompt) << line;
    // At the end of an output, after what came before it.
    EXPECT_EQ(output_ends_at_password_prompt("$ su -c true\r\n" + line), prompt) << line;
  }
}

}  // namespace
}  // namespace halvion
