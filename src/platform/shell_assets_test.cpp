/*
 * Checks the asset functions on small inputs made here, then the table that the build embeds. The
 * decode tests compress their own bytes with the Brotli encoder and describe them in an
 * EmbeddedAsset, correctly or wrongly. The page tests start from the embedded index.html and
 * follow the files it names back into the table, so a file missing from the build shows up here.
 */
#include "platform/shell_assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/app_context.h"
#include "platform/page_assets.h"

namespace halvion {
namespace {

TEST(AssetPathOfUri, MapsPageUrisToTableKeysAndRefusesOthers) {
  struct Case {
    const char* uri;
    const char* path;  // nullptr: not a page URI
  };
  // "localhost.example.com" and "localhost:8080" both begin with the full text of the page origin,
  // so they test the check on the character after it, not the prefix comparison.
  const Case cases[] = {
      {"app://localhost/index.html", "/index.html"},
      {"app://localhost/", "/index.html"},
      {"app://localhost", "/index.html"},
      {"app://localhost/assets/bootstrap-icons-mSm7cUeB.woff2?e34853135f9e39acf64315236852cd5a",
       "/assets/bootstrap-icons-mSm7cUeB.woff2"},
      {"app://localhost/assets/a.css#top", "/assets/a.css"},
      {"app://localhost/../etc/passwd", "/../etc/passwd"},  // looked up as text, never as a file
      {"app://localhost.example.com/index.html", nullptr},
      {"app://localhost:8080/index.html", nullptr},
      {"app://other/index.html", nullptr},
      {"https://localhost/index.html", nullptr},
      {"file:///index.html", nullptr},
  };
  for (const Case& c : cases) {
    const auto path = asset_path_of_uri(c.uri);
    if (c.path) {
      ASSERT_TRUE(path.has_value()) << c.uri;
      EXPECT_EQ(*path, c.path) << c.uri;
    } else {
      EXPECT_FALSE(path.has_value()) << c.uri;
    }
  }
}

std::string brotli(const std::string& bytes) {
  // The encoder takes size as the room available and sets it to the bytes written, so the buffer
  // starts at the worst case and is cut down afterwards.
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  std::string out(size, '\0');
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_FONT,
                                    bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                    &size, reinterpret_cast<uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

TEST(DecodeAsset, IncompressibleFileDecodesToExactlyItsBytes) {
  // Like the icon fonts: already compressed, so the stored stream is larger than the file.
  std::string file(4096, '\0');
  // A fixed seed gives the same bytes on each run. The unsigned arithmetic wraps around by
  // definition, and the high byte is used because the low bits of such a generator repeat after
  // short periods.
  unsigned state = 12345;
  for (char& c : file) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  file[0] = '\0';  // embedded zero bytes survive
  const std::string stored = brotli(file);
  // Makes sure the case is the intended one: a stored stream larger than the file must not be
  // taken for damage.
  ASSERT_GT(stored.size(), file.size());
  const EmbeddedAsset asset{"/font.woff2", reinterpret_cast<const unsigned char*>(stored.data()),
                            stored.size(), file.size()};
  auto decoded = decode_asset(asset);
  ASSERT_TRUE(decoded.ok()) << decoded.error();
  EXPECT_EQ(*decoded, file);
}

TEST(DecodeAsset, DamagedOrMisdescribedStreamFails) {
  const std::string file = "body { color: red; }";
  const std::string stored = brotli(file);
  const auto* bytes = reinterpret_cast<const unsigned char*>(stored.data());
  // The file has 20 bytes. The first asset lacks the end of its stream; the second announces 19
  // bytes, so the output buffer is too small; the third announces 21, so decoding succeeds with 20
  // and only the size comparison rejects it.
  const EmbeddedAsset truncated{"/a.css", bytes, stored.size() - 1, file.size()};
  const EmbeddedAsset too_short{"/a.css", bytes, stored.size(), file.size() - 1};
  const EmbeddedAsset too_long{"/a.css", bytes, stored.size(), file.size() + 1};
  for (const EmbeddedAsset& asset : {truncated, too_short, too_long}) {
    auto decoded = decode_asset(asset);
    ASSERT_FALSE(decoded.ok());
    EXPECT_EQ(decoded.error(), "Embedded asset /a.css is damaged.");
  }
}

TEST(AssetContentType, ScriptsAndStylesGetTypesTheWebViewAccepts) {
  EXPECT_EQ(asset_content_type("/index.html"), "text/html");
  EXPECT_EQ(asset_content_type("/assets/index-GUZ6UJ4M.js"), "text/javascript");
  EXPECT_EQ(asset_content_type("/assets/index-C2EGHDCT.css"), "text/css");
  EXPECT_EQ(asset_content_type("/assets/halvion-logo-DM6PDLD3.png"), "image/png");
  EXPECT_EQ(asset_content_type("/assets/bootstrap-icons-BeopsB42.woff"), "font/woff");
  EXPECT_EQ(asset_content_type("/assets/bootstrap-icons-mSm7cUeB.woff2"), "font/woff2");
  // No entry covers ".bin", so this reaches the fallback type.
  EXPECT_EQ(asset_content_type("/assets/data.bin"), "application/octet-stream");
}

// The table the build embeds: the markup decodes, and every file it names is in the table.
TEST(PageAssets, MarkupAndEveryFileItNamesAreEmbedded) {
  const AssetTable table = page_assets();
  const EmbeddedAsset* index = find_asset(table, "/index.html");
  ASSERT_NE(index, nullptr);
  auto markup = decode_asset(*index);
  ASSERT_TRUE(markup.ok()) << markup.error();

  // The capture stops at a quote, "?" or "#", so it is already a table key:
  // href="/assets/a.css?v=1" yields "/assets/a.css".
  const std::regex reference(R"re((?:src|href)="(/assets/[^"?#]+))re");
  std::vector<std::string> named;
  for (auto it = std::sregex_iterator(markup->begin(), markup->end(), reference);
       it != std::sregex_iterator(); ++it) {
    named.push_back((*it)[1]);
  }
  // Without a minimum, a pattern that matched nothing would leave the loop below empty and the
  // test would pass.
  ASSERT_GE(named.size(), 3u) << *markup;  // script, stylesheet, logo
  for (const std::string& path : named) {
    const EmbeddedAsset* asset = find_asset(table, path);
    ASSERT_NE(asset, nullptr) << path;
    EXPECT_TRUE(decode_asset(*asset).ok()) << path;
  }
  // Only the start of the script's name is compared, so the rest of it may change between builds.
  EXPECT_NE(markup->find("<script type=\"module\" src=\"/assets/index-"), std::string::npos);
  EXPECT_EQ(find_asset(table, "/missing.js"), nullptr);
}

// The build writes the program's one version into the window's identity and the markup.
TEST(PageAssets, WindowAndMarkupNameTheProgramVersion) {
  // The version is written out here and in the markup check below, so both must change whenever
  // the program's version does.
  EXPECT_EQ(generate_app_context().identity.version, "0.1.10");
  const EmbeddedAsset* index = find_asset(page_assets(), "/index.html");
  ASSERT_NE(index, nullptr);
  auto markup = decode_asset(*index);
  ASSERT_TRUE(markup.ok()) << markup.error();
  EXPECT_NE(markup->find(R"(<meta name="application-version" content="0.1.10">)"),
            std::string::npos);
}

}  // namespace
}  // namespace halvion
