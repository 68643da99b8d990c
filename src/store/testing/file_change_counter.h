// Test support: the file change counter of a database file, read from its header as another
// program would see it. SQLite raises it with every transaction that writes the file, so two
// readings that agree mean nothing was written in between.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace halvion::testing {

inline std::uint32_t file_change_counter(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char bytes[4] = {};
  in.seekg(24);  // a 4-byte big-endian number at offset 24 of the 100-byte header
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    throw std::runtime_error("no database header in " + file.string());
  }
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

}  // namespace halvion::testing
