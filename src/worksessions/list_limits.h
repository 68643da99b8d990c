// How many rows the lists read: the page's lists stop at 20, the export and the summary read
// every row (the largest signed 64-bit row count).
#pragma once

#include <cstdint>

namespace halvion {

inline constexpr std::int64_t kPageListLimit = 20;
inline constexpr std::int64_t kEveryRow = 9223372036854775807;

}  // namespace halvion
