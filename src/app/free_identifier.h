// The search for an identifier nobody holds yet: the base itself, then the base with "-2",
// "-3" and so on up to "-1000". Credentials, Work Sessions, timeline events and evidence all
// make their ids unique this way.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

inline constexpr int kLastIdentifierSuffix = 1000;

// `is_taken` answers for one candidate (a database failure is its error, which ends the
// search). When all 1000 candidates are taken the search fails with `exhausted_error`.
Result<std::string> find_free_identifier(
    std::string_view base, const std::function<Result<bool>(const std::string&)>& is_taken,
    std::string_view exhausted_error);

}  // namespace halvion
