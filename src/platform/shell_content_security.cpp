#include "platform/shell_content_security.h"

#include <array>

namespace halvion {
namespace {

// connect-src names the IPC scheme and origin and nothing else, not even the page's own
// origin: all network traffic goes through commands. style-src keeps 'unsafe-inline' for the
// page's inline style block and style attributes; script-src never gets it.
constexpr std::array<CspDirective, 12> kProduction = {{
    {"base-uri", "'none'"},
    {"connect-src", "ipc: http://ipc.localhost"},
    {"default-src", "'self'"},
    {"font-src", "'self'"},
    {"form-action", "'none'"},
    {"frame-ancestors", "'none'"},
    {"frame-src", "'none'"},
    {"img-src", "'self' data:"},
    {"object-src", "'none'"},
    {"script-src", "'self'"},
    {"style-src", "'self' 'unsafe-inline'"},
    {"worker-src", "'none'"},
}};

std::string joined_directives(std::span<const CspDirective> policy, std::string_view left_out) {
  std::string header;
  for (const CspDirective& directive : policy) {
    if (directive.name == left_out) continue;
    if (!header.empty()) header += "; ";
    header += directive.name;
    header += ' ';
    header += directive.sources;
  }
  return header;
}

}  // namespace

std::span<const CspDirective> production_content_security_policy() { return kProduction; }

std::string content_security_policy_header(std::span<const CspDirective> policy) {
  return joined_directives(policy, {});
}

std::optional<std::string> markup_with_content_security_policy(
    std::string_view markup, std::span<const CspDirective> policy) {
  constexpr std::string_view kHead = "<head>";
  const auto head = markup.find(kHead);
  if (head == std::string_view::npos) return std::nullopt;
  // The sources are the program's own constants: quotes, spaces and scheme names, never a
  // double quote or an ampersand that would need escaping in the attribute.
  const std::string meta = "<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                           joined_directives(policy, "frame-ancestors") + "\">";
  std::string result;
  result.reserve(markup.size() + meta.size());
  result.append(markup.substr(0, head + kHead.size()));
  result.append(meta);
  result.append(markup.substr(head + kHead.size()));
  return result;
}

}  // namespace halvion
