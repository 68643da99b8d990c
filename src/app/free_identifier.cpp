/*
 * Probes candidates in order and returns the first one the lookup reports free; nothing is
 * reserved, so two searches made before either id is stored can return the same one.
 */
#include "app/free_identifier.h"

namespace halvion {

Result<std::string> find_free_identifier(
    std::string_view base, const std::function<Result<bool>(const std::string&)>& is_taken,
    std::string_view exhausted_error) {
  for (int suffix = 1; suffix <= kLastIdentifierSuffix; ++suffix) {
    std::string candidate(base);
    if (suffix > 1) candidate += "-" + std::to_string(suffix);
    ASSIGN_OR_RETURN(const bool taken, is_taken(candidate));
    if (!taken) return candidate;
  }
  return make_error(std::string(exhausted_error));
}

}  // namespace halvion
