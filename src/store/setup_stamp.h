// The record an inventory file keeps of its set-up (schema_upgrade.h), so that an open of a
// file that needs none reads one number and writes nothing. It lives in the user version of
// the file's header, a 32-bit number that SQLite keeps for the application and never uses
// itself:
//   bits 0-23   the schema cookie as the set-up left it (its low 24 bits). SQLite raises the
//               cookie with every change to the layout, whichever program makes it, so a
//               table, column or index added or dropped since shows as a cookie that moved.
//   bits 24-29  the version of the set-up that ran (kInventorySetupVersion).
//   bit 30      the unique host-name index was left out, because devices shared a host name.
// Files of releases that kept no stamp hold 0.
#pragma once

#include <cstdint>

#include "base/result.h"
#include "store/sqlite_connection.h"

namespace halvion {

// Raise it with every change to the set-up's steps (a column, an index, a back-fill, a seed):
// a file stamped with another version, older or newer, is set up again, once.
inline constexpr int kInventorySetupVersion = 3;

struct SetupStamp {
  int version = 0;  // 0: never stamped
  std::uint32_t schema_cookie = 0;
  bool unique_hostname_index_left_out = false;
};

struct StampedFile {
  SetupStamp stamp;                // as the file holds it
  std::uint32_t schema_cookie = 0;  // the file's cookie now, cut to the stamp's 24 bits

  // Set up by this release's set-up, and the layout unchanged since.
  bool is_current() const {
    return stamp.version == kInventorySetupVersion && stamp.schema_cookie == schema_cookie;
  }
};

// The stamp and the present schema cookie, in one statement. Fails with SQLite's message
// ("file is not a database", for one).
Result<StampedFile> read_setup_stamp(SqliteConnection& connection);

// Stamps the file with kInventorySetupVersion and its schema cookie as it stands, so call it
// after the set-up's last change to the layout, inside the set-up's transaction. Writing the
// user version leaves the cookie alone.
Status write_setup_stamp(SqliteConnection& connection, bool unique_hostname_index_left_out);

}  // namespace halvion
