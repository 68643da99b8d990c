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

}  // namespace

std::span<const CspDirective> production_content_security_policy() { return kProduction; }

std::string content_security_policy_header(std::span<const CspDirective> policy) {
  std::string header;
  for (const CspDirective& directive : policy) {
    if (!header.empty()) header += "; ";
    header += directive.name;
    header += ' ';
    header += directive.sources;
  }
  return header;
}

}  // namespace halvion
