/*
 * Turns the bytes of a reply body into UTF-8 text, going by the charset in its content type. The
 * label is extracted first; UTF-8 labels, and those iconv cannot open, go to utf8_lossy, the
 * others through an iconv decoder. Bytes that iconv cannot decode become U+FFFD instead of failing
 * the call.
 */
#include "cloud/body_text.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <memory>

#include "base/unicode_text.h"
#include "base/utf8.h"

namespace halvion {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An empty label, which is what a content type without a charset gives, counts as UTF-8.
bool is_utf8_label(std::string_view label) {
  return label.empty() || label == "utf-8" || label == "utf8" || label == "unicode-1-1-utf-8";
}

// Latin-1 and ASCII labels are read as Windows-1252, as browsers do: byte 0x93 becomes a curly
// quote, not a control character. The names match lower-case labels only.
std::string iconv_name(const std::string& label) {
  constexpr std::array<std::string_view, 8> kWindows1252 = {
      "latin1", "l1", "iso-8859-1", "iso8859-1", "iso_8859-1", "us-ascii", "ascii", "cp1252"};
  for (std::string_view name : kWindows1252) {
    if (label == name) return "WINDOWS-1252";
  }
  return label;
}

// iconv_open reports failure as (iconv_t)-1, not null, so the descriptor sits in a heap cell whose
// pointer can be null. Both are released here.
struct IconvCloser {
  void operator()(iconv_t* cd) const {
    iconv_close(*cd);
    delete cd;
  }
};
using IconvHandle = std::unique_ptr<iconv_t, IconvCloser>;

IconvHandle open_decoder(const std::string& label) {
  iconv_t cd = iconv_open("UTF-8", iconv_name(label).c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  return IconvHandle(new iconv_t(cd));
}

std::string decode_with(iconv_t cd, std::string_view body) {
  std::string out;
  std::array<char, 4096> chunk;
  char* in = const_cast<char*>(body.data());
  std::size_t in_left = body.size();
  while (in_left > 0) {
    char* dst = chunk.data();
    std::size_t dst_left = chunk.size();
    const std::size_t done = iconv(cd, &in, &in_left, &dst, &dst_left);
    // iconv moves the pointers and counts even when it stops at an error, so what it converted so
    // far is kept first.
    out.append(chunk.data(), chunk.size() - dst_left);
    if (done != static_cast<std::size_t>(-1)) break;
    // The chunk is full: the next round continues at the same input position with an empty one.
    if (errno == E2BIG) continue;
    // EILSEQ: one byte that cannot be decoded; EINVAL: a sequence cut off at the end.
    out.append(kReplacement);
    if (errno == EINVAL) break;
    ++in;
    --in_left;
    // Puts the decoder back in its initial state, so the byte after the skipped one is read
    // afresh.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace

std::string content_type_charset(std::string_view content_type) {
  std::size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = content_type.substr(pos + 1);
    const std::size_t next = rest.find(';');
    std::string_view parameter = trim_ows(rest.substr(0, next));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        to_ascii_lowercase(trim_ows(parameter.substr(0, equals))) == "charset") {
      std::string_view value = trim_ows(parameter.substr(equals + 1));
      // The length test keeps a lone quote from being taken as both the opening and the closing
      // one.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      return to_ascii_lowercase(value);
    }
    // next counts from rest, which starts at pos + 1: in "a;b;c", pos 1 and next 1 give 3, the
    // second semicolon.
    pos = next == std::string_view::npos ? next : pos + 1 + next;
  }
  return {};
}

std::string decode_body_text(std::string_view body, std::string_view content_type) {
  const std::string label = content_type_charset(content_type);
  if (!is_utf8_label(label)) {
    if (IconvHandle decoder = open_decoder(label)) return decode_with(*decoder, body);
  }
  return utf8_lossy(body);
}

}  // namespace halvion
