// Writes CSV records the way the device lists are exchanged: "," between fields, a field
// quoted only when it holds a comma, a double quote, a carriage return or a line feed (a
// quote inside it written twice), every other field bare, and each record ended by a single
// line feed.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace halvion {

void append_csv_field(std::string& out, std::string_view field);

void append_csv_record(std::string& out, std::span<const std::string_view> fields);
void append_csv_record(std::string& out, std::initializer_list<std::string_view> fields);

}  // namespace halvion
