// The page's files as the program carries them: a table keyed by path (with the leading
// slash), each file stored brotli-compressed and decoded when it is served. Nothing of the page
// is read from disk at run time.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace halvion {

struct EmbeddedAsset {
  std::string_view path;          // "/index.html", "/assets/index-ABCDEFGH.js", ...
  const unsigned char* stored;    // the brotli stream
  std::size_t stored_size;
  std::size_t decoded_size;       // the file's own size
};

using AssetTable = std::span<const EmbeddedAsset>;

// The scheme and host under which the page and its files are served.
inline constexpr std::string_view kPageScheme = "app";
inline constexpr std::string_view kPageOrigin = "app://localhost";

// The asset path a page URI asks for: the path without its query or fragment, "/" meaning
// "/index.html". None for a URI of another scheme or host.
std::optional<std::string> asset_path_of_uri(std::string_view uri);

// The entry of `path` (already without a query), or null when the table has none.
const EmbeddedAsset* find_asset(AssetTable table, std::string_view path);

// The file's bytes. Fails when the stored stream does not decode to exactly decoded_size bytes.
Result<std::string> decode_asset(const EmbeddedAsset& asset);

// The MIME type the file is served with, from its extension.
std::string_view asset_content_type(std::string_view path);

}  // namespace halvion
