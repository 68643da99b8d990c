// What this program last found of each inventory file it opened: the file's change counter
// (a number in the file's header that SQLite raises with every transaction that writes it,
// whichever program writes) when the check for rows another program left found none. An open
// that reads the same counter knows the file has not been written since, by anyone, and skips
// the check; a file written since, by this program or another, is checked again, once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "store/sqlite_connection.h"

namespace halvion {

// The file's change counter, read from its header; none when it cannot be read or the file is
// in write-ahead-log mode, where SQLite does not keep the counter up to date.
std::optional<std::uint32_t> read_file_change_counter(SqliteConnection& connection);

// The name of the connection's main file, by which what is known of it is kept; empty for an
// in-memory or temporary database, which nothing can be known of between connections.
std::string database_file_name(SqliteConnection& connection);

// Whether the connection's file was found sound at `counter`.
bool found_sound_at(SqliteConnection& connection, std::uint32_t counter);

// Remembers that the connection's file was found sound at `counter`.
void remember_sound_at(SqliteConnection& connection, std::uint32_t counter);

}  // namespace halvion
