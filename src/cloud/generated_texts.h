// Texts this program writes itself into a trace or an event: its timestamps and the ids it
// generates (recordings "history-{uuid}", Work Session terminals "wst-{uuid}", timeline events
// "tl-{nanoseconds}", evidence "ev-{nanoseconds}", each with an optional "-{n}" suffix, and the
// "{prefix}-import-{nanoseconds}-{n}" ids of an import). A secret typed at a password prompt found
// inside one of them is a coincidence of digits ("2026" in a date), not the secret, so the
// typed-secret test passes them by.
#pragma once

#include <string>
#include <string_view>

namespace halvion {

// Whether the whole text has the shape of an id this program generates.
bool has_generated_id_shape(std::string_view text);

// The text with every timestamp in it ("2026-05-01T10:00:00.000Z", "2026-05-01 10:00:00",
// with or without fraction and "Z") replaced by one NUL byte, which no typed secret holds.
// Equal to the text when it holds none.
std::string without_timestamps(std::string_view text);

}  // namespace halvion
