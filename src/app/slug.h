// Readable identifiers made from free text: a credential's id from its label, a Work
// Session's from its reference, a device's from its host name.
#pragma once

#include <string>
#include <string_view>

namespace halvion {

// Lower-case ASCII letters and digits with single hyphens between runs; never empty
// ("device" when nothing is left). Text is lower-cased by the Unicode mapping first; every
// character that is not then an ASCII letter or digit, letters outside ASCII included,
// separates.
std::string slugify_id(std::string_view text);

}  // namespace halvion
