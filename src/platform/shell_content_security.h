// The content-security policy the shell sends with every page file it serves. The page may
// run only its own script, load only its own styles, fonts and images (plus data: images),
// and reach the back end only through the shell's command bridge.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halvion {

struct CspDirective {
  std::string_view name;
  std::string_view sources;
};

// The policy of the program as shipped.
std::span<const CspDirective> production_content_security_policy();

// The value of the Content-Security-Policy header: "name sources; name sources; ...".
std::string content_security_policy_header(std::span<const CspDirective> policy);

// The markup with the policy as its first element, a meta element right after <head>, for a
// page handed to the web view with its load instead of served. A meta element cannot carry
// frame-ancestors, so that directive stays out of it. None when the markup has no <head>.
std::optional<std::string> markup_with_content_security_policy(
    std::string_view markup, std::span<const CspDirective> policy);

}  // namespace halvion
