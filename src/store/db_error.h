// The wording of every database failure a command reports: "Inventory database error: "
// followed by SQLite's message or the database layer's own text.
#pragma once

#include <string_view>
#include <utility>

#include "base/result.h"

namespace halvion {

inline constexpr std::string_view kInventoryDbErrorPrefix = "Inventory database error: ";

// "Inventory database error: {e}" for the failure `error` of the SQLite layer.
Error inventory_db_error(Error error);

// The same result with its failure, if any, worded by inventory_db_error.
template <typename T>
Result<T> with_inventory_db_error(Result<T> result) {
  if (result.ok()) return result;
  return inventory_db_error(std::move(result).take_error());
}

}  // namespace halvion
