// The texts of the Terminal CLI authorization: how a refused reply of the back end is told
// to the user, by the code in its "error" member.
#pragma once

#include <string>
#include <string_view>

namespace halvion {

// The message for a reply the authorization commands do not accept: a known code's sentence,
// "Terminal CLI authorization failed with {status}: {code}" for another code (no full stop:
// it ends with the code), or "Terminal CLI authorization failed with {status}." when the body
// is not an object with a text "error".
std::string cloud_authorization_error_message(long status, std::string_view body);

}  // namespace halvion
