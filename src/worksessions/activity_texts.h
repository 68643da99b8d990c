// How the texts of timeline events and evidence are stored: identity texts trimmed, with a
// blank one stored as NULL; the time of the happening, where no time, a blank one or the
// text "CURRENT_TIMESTAMP" means "now" as the database tells it; and excerpts cut by
// characters.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "store/row_query.h"

namespace halvion {

// The trimmed text, or none when absent or blank.
std::optional<std::string_view> trimmed_if_present(const std::optional<std::string>& text);

// The same as a query parameter: the trimmed text, or NULL.
SqlParam trimmed_or_null(const std::optional<std::string>& text);

// The text unchanged as a query parameter, or NULL when absent.
SqlParam text_or_null(const std::optional<std::string>& text);

// The trimmed time the page gave, or none for a happening timed now. The INSERT then stores
// COALESCE(NULL, CURRENT_TIMESTAMP): the database's "YYYY-MM-DD HH:MM:SS" in UTC.
std::optional<std::string> given_activity_time(const std::optional<std::string>& text);

// The first `limit` characters (Unicode scalar values) of `text`, never cutting one apart.
std::string_view cut_to_characters(std::string_view text, std::size_t limit);

}  // namespace halvion
