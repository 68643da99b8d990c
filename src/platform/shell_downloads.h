// Where a file the page saves (an exported CSV, a Work Session export) lands: in the user's
// download folder under the name the page suggested, never over a file that is already there.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace halvion {

// The file name of a suggestion, kept to one plain name inside the folder: folder parts and
// control characters dropped, a name of dots or nothing becomes "download".
std::string download_file_name(std::string_view suggested);

// The suggested name in `folder`, or, when `exists` says that path is taken, the first free
// "{stem} ({n}){extension}" from n = 1.
std::filesystem::path download_destination(
    const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace halvion
