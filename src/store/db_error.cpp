/*
 * Builds a new error from the shared prefix and the given message; wording it twice repeats the
 * prefix.
 */
#include "store/db_error.h"

#include <string>

namespace halvion {

Error inventory_db_error(Error error) {
  return make_error(std::string(kInventoryDbErrorPrefix) + error.message);
}

}  // namespace halvion
