/*
 * Checks the name reduction against a table and the numbering against a set of paths that stands
 * in for the disk, so no files are created.
 */
#include "platform/shell_downloads.h"

#include <gtest/gtest.h>

#include <set>

namespace halvion {
namespace {

TEST(DownloadFileName, KeepsOnePlainNameInsideTheFolder) {
  // A leading dot survives, as in ".bashrc"; the fallback applies when only dots or nothing
  // remain, as after the slash of "dir/".
  const std::pair<const char*, const char*> cases[] = {
      {"ferrow-devices.csv", "ferrow-devices.csv"},
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"a\\b\\c.json", "c.json"},
      {"line\nbreak.csv", "linebreak.csv"},
      {"..", "download"},
      {"", "download"},
      {"dir/", "download"},
  };
  for (const auto& [suggested, expected] : cases) {
    EXPECT_EQ(download_file_name(suggested), expected) << suggested;
  }
}

TEST(DownloadDestination, AnExistingFileIsNeverTheDestination) {
  const std::filesystem::path folder = "/home/u/Downloads";
  std::set<std::filesystem::path> taken;
  // Captures the set by reference, so each later assignment to it changes what counts as existing.
  const auto exists = [&](const std::filesystem::path& p) { return taken.count(p) > 0; };
  EXPECT_EQ(download_destination(folder, "ferrow-devices.csv", exists), folder / "ferrow-devices.csv");
  taken = {folder / "ferrow-devices.csv", folder / "ferrow-devices (1).csv"};
  EXPECT_EQ(download_destination(folder, "ferrow-devices.csv", exists), folder / "ferrow-devices (2).csv");
  taken = {folder / "notes"};
  EXPECT_EQ(download_destination(folder, "notes", exists), folder / "notes (1)");
}

}  // namespace
}  // namespace halvion
