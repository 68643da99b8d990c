/*
 * Takes a page request from its URI to the bytes and type to serve. The URI becomes a table key,
 * the key finds an entry and the entry is decompressed, while the MIME type depends on the path
 * alone. The functions share no state.
 */
#include "platform/shell_assets.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

namespace halvion {

std::optional<std::string> asset_path_of_uri(std::string_view uri) {
  if (!uri.starts_with(kPageOrigin)) return std::nullopt;
  std::string_view rest = uri.substr(kPageOrigin.size());
  // "app://localhost.evil/" or "app://localhost:8080/" are other hosts.
  if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#') {
    return std::nullopt;
  }
  // With neither mark present the whole rest is kept. "/a.css?v=1#top" becomes "/a.css", and "?x"
  // becomes empty, which means the index page.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty() || rest == "/") return std::string("/index.html");
  return std::string(rest);
}

const EmbeddedAsset* find_asset(AssetTable table, std::string_view path) {
  for (const EmbeddedAsset& asset : table) {
    // Paths are compared byte for byte, with no decoding or resolving of "..". The pointer
    // returned points into the table's own array.
    if (asset.path == path) return &asset;
  }
  return nullptr;
}

Result<std::string> decode_asset(const EmbeddedAsset& asset) {
  std::string bytes(asset.decoded_size, '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes written. A stream
  // shorter than announced decodes successfully, so only comparing this count catches it.
  std::size_t decoded = bytes.size();
  // One spare byte would reveal a stream longer than announced; BrotliDecoderDecompress fails
  // on a too-small buffer, which is what we want.
  auto status = BrotliDecoderDecompress(asset.stored_size, asset.stored, &decoded,
                                        reinterpret_cast<uint8_t*>(bytes.data()));
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset.decoded_size) {
    return make_error("Embedded asset " + std::string(asset.path) + " is damaged.");
  }
  return bytes;
}

std::string_view asset_content_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".json", "application/json"},
      {".txt", "text/plain"},
  }};
  // The dot is part of each suffix, so ".woff" does not match a ".woff2" file and the order of the
  // entries does not matter. Case does: ".PNG" gets the fallback.
  for (const auto& [extension, type] : kTypes) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace halvion
