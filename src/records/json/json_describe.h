// The {what} of "invalid type: {what}, expected ...": how a message names the JSON it met.
//   null               null
//   true / false       boolean `true`
//   integer            integer `-3`
//   float              floating point `1.5` (laid out as the writer lays out floats)
//   string             string "a\"b" (only ", \, tab, CR and LF escaped)
//   array / object     sequence / map
#pragma once

#include <string>

#include "records/json/json_text_input.h"
#include "records/json/json_value.h"

namespace halvion {

std::string describe_json_value(const JsonValue& value);
std::string describe_json_token(const JsonToken& token);
std::string describe_json_number(const JsonNumber& number);

// "invalid type: {what}, expected {expected}".
std::string invalid_type_message(const JsonToken& token, std::string_view expected);
std::string invalid_type_message(const JsonValue& value, std::string_view expected);

}  // namespace halvion
