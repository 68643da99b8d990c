// Reading any JSON into the value tree: a whole document (command arguments, reply bodies)
// or one value in place inside a larger read. Objects and arrays count against the nesting
// budget of the JsonTextInput; a key repeated inside one object keeps its later value.
#pragma once

#include <string_view>

#include "base/result.h"
#include "records/json/json_text_input.h"
#include "records/json/json_value.h"

namespace halvion {

// One value at the reader's position (blanks may come first). Errors carry the position
// suffix.
Result<JsonValue> read_json_value(JsonTextInput& in);

// A whole document: one value, then only blanks ("trailing characters" otherwise). Use the
// bytes form for input that is not known to be UTF-8: its strings are then checked.
Result<JsonValue> parse_json_value(std::string_view input,
                                   JsonInputForm form = JsonInputForm::text);

}  // namespace halvion
