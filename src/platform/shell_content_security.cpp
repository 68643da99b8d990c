#include "platform/shell_content_security.h"

#include <array>

namespace halvion {
namespace {

// connect-src names the IPC scheme and origin and nothing else, not even the page's own
// origin: all network traffic goes through commands. style-src keeps 'unsafe-inline' for the
// page's inline style block and style attributes; script-src never gets it. The development
// policy differs only in what connect-src allows, so both are made from this one table.
constexpr std::array<CspDirective, 12> policy_connecting_to(std::string_view connect_sources) {
  return {{
      {"base-uri", "'none'"},
      {"connect-src", connect_sources},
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
}

constexpr auto kProduction = policy_connecting_to("ipc: http://ipc.localhost");
constexpr auto kDevelopment = policy_connecting_to(
    "ipc: http://ipc.localhost http://127.0.0.1:5173 ws://127.0.0.1:5173");

}  // namespace

std::span<const CspDirective> production_content_security_policy() { return kProduction; }

std::span<const CspDirective> development_content_security_policy() { return kDevelopment; }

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
