/*
 * Reduces a suggested name to its last path component, then numbers it until the caller's check
 * reports a free path.
 */
#include "platform/shell_downloads.h"

namespace halvion {

std::string download_file_name(std::string_view suggested) {
  const std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (const char ch : suggested) {
    // Without the cast, bytes of UTF-8 letters could be negative where char is signed and would be
    // dropped.
    if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7f) name.push_back(ch);
  }
  if (name.find_first_not_of('.') == std::string::npos) return "download";
  return name;
}

std::filesystem::path download_destination(
    const std::filesystem::path& folder, std::string_view suggested,
    const std::function<bool(const std::filesystem::path&)>& exists) {
  const std::filesystem::path name(download_file_name(suggested));
  std::filesystem::path candidate = folder / name;
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  // Only the last extension moves behind the number: a taken "a.tar.gz" becomes "a.tar (1).gz".
  for (int n = 1; exists(candidate); ++n) {
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
  }
  return candidate;
}

}  // namespace halvion
