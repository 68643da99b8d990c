// Writes a JSON value tree as text in the compact or pretty layout (see json_writer.h).
// Object members come out in the tree's key order.
#pragma once

#include <string>

#include "records/json/json_value.h"
#include "records/json/json_writer.h"

namespace halvion {

// Appends `value` at indentation `level` (the level only matters for the pretty layout).
void append_json_value(std::string& out, const JsonValue& value,
                       JsonLayout layout = JsonLayout::compact, int level = 0);

std::string write_json_compact(const JsonValue& value);
std::string write_json_pretty(const JsonValue& value);

}  // namespace halvion
