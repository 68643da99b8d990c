// Build tool: turns the front-end build output into the C++ table of page files. Every file
// of the folder becomes one entry keyed by its path below the folder (with a leading slash),
// stored brotli-compressed at the highest quality, also where that makes it larger.
//
//   embed_page_assets <front-end output folder> <generated .cpp>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct File {
  std::string key;
  std::string bytes;
};

int fail(const std::string& message) {
  std::fprintf(stderr, "embed_page_assets: %s\n", message.c_str());
  return 1;
}

BrotliEncoderMode mode_for(const std::string& key) {
  for (const char* text : {".html", ".js", ".css", ".json", ".svg", ".txt"}) {
    if (key.ends_with(text)) return BROTLI_MODE_TEXT;
  }
  if (key.ends_with(".woff") || key.ends_with(".woff2")) return BROTLI_MODE_FONT;
  return BROTLI_MODE_GENERIC;
}

bool compress(const File& file, std::string& out) {
  std::size_t size = BrotliEncoderMaxCompressedSize(file.bytes.size());
  if (size == 0) size = file.bytes.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode_for(file.key),
                             file.bytes.size(), reinterpret_cast<const uint8_t*>(file.bytes.data()),
                             &size, reinterpret_cast<uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

// Keys go into C++ string literals: anything but plain path characters is refused.
bool plain_key(const std::string& key) {
  return std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '/' || c == '.' || c == '-' || c == '_' || c == '@';
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: embed_page_assets <folder> <output.cpp>");
  const fs::path folder = argv[1];
  const fs::path output = argv[2];

  std::vector<File> files;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::string key = "/" + fs::relative(it->path(), folder).generic_string();
    if (!plain_key(key)) return fail("unexpected file name " + key);
    std::ifstream in(it->path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return fail("cannot read " + it->path().string());
    files.push_back(File{std::move(key), std::move(bytes)});
  }
  if (error) return fail("cannot list " + folder.string() + ": " + error.message());
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.key < b.key; });
  if (std::none_of(files.begin(), files.end(), [](const File& f) { return f.key == "/index.html"; })) {
    return fail(folder.string() + " has no index.html");
  }

  std::ostringstream code;
  code << "// Generated from the front-end build by embed_page_assets. Do not edit.\n"
          "#include \"platform/page_assets.h\"\n\n"
          "namespace halvion {\nnamespace {\n\n";
  std::vector<std::size_t> stored_sizes;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string stored;
    if (!compress(files[i], stored)) return fail("cannot compress " + files[i].key);
    stored_sizes.push_back(stored.size());
    code << "// " << files[i].key << "\nconstexpr unsigned char kStored" << i << "[] = {";
    for (std::size_t b = 0; b < stored.size(); ++b) {
      if (b % 24 == 0) code << "\n ";
      code << ' ' << static_cast<unsigned>(static_cast<unsigned char>(stored[b])) << ',';
    }
    code << "\n};\n\n";
  }
  code << "constexpr EmbeddedAsset kAssets[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    code << "    {\"" << files[i].key << "\", kStored" << i << ", " << stored_sizes[i] << ", "
         << files[i].bytes.size() << "},\n";
  }
  code << "};\n\n}  // namespace\n\nAssetTable page_assets() { return kAssets; }\n\n"
          "}  // namespace halvion\n";

  // Written beside and renamed, so a failed run never leaves half a table behind.
  const fs::path partial = output.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << code.str();
    if (!out.good()) return fail("cannot write " + partial.string());
  }
  fs::rename(partial, output, error);
  if (error) return fail("cannot write " + output.string() + ": " + error.message());
  return 0;
}
