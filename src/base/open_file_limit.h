// The program's limit of open files. Each recording under way keeps a descriptor open, and
// every SQLite connection, terminal session and web process more; the default soft limit of
// 1024 is far below what the hard limit allows, so the program raises its own soft limit at
// start, as servers and terminals do.
#pragma once

namespace halvion {

// Raises the soft limit of open files to the hard limit; a limit that cannot be raised is
// left as it is.
void raise_open_file_limit();

}  // namespace halvion
