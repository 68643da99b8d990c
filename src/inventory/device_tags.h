// A device's tags as the editor sends them and as the devices table keeps them: one text of
// the tags joined with ",". The way back out is split_device_tags (store/device_rows.h).
#pragma once

#include <string>
#include <vector>

namespace halvion {

// Each tag trimmed of Unicode white space, the empty ones dropped, order and repeats kept,
// joined with "," and no blank: {" a ", "", "b", "a"} gives "a,b,a".
std::string join_device_tags(const std::vector<std::string>& tags);

}  // namespace halvion
