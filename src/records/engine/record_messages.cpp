#include "records/engine/record_messages.h"

#include "records/json/json_writer.h"

namespace halvion {

std::string invalid_integer_value_message(std::uint64_t n, std::string_view kind) {
  return "invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(kind);
}

std::string invalid_integer_value_message(std::int64_t n, std::string_view kind) {
  return "invalid value: integer `" + std::to_string(n) + "`, expected " + std::string(kind);
}

std::string invalid_float_type_message(double x, std::string_view kind) {
  return "invalid type: floating point `" + format_json_float(x) + "`, expected " +
         std::string(kind);
}

std::string missing_field_message(std::string_view key) {
  return "missing field `" + std::string(key) + "`";
}

std::string duplicate_field_message(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string invalid_length_message(std::size_t position, std::string_view record,
                                   std::size_t field_count) {
  return "invalid length " + std::to_string(position) + ", expected struct " +
         std::string(record) + " with " + std::to_string(field_count) +
         (field_count == 1 ? " element" : " elements");
}

std::string too_many_elements_message(std::size_t length) {
  return "invalid length " + std::to_string(length) + ", expected fewer elements in array";
}

std::string struct_expectation(std::string_view record) {
  return "struct " + std::string(record);
}

}  // namespace halvion
