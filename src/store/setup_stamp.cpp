/*
 * Packs the set-up stamp into the file's user version and unpacks it again. Reading returns the
 * stored stamp beside the present schema cookie, both cut to 24 bits so that they can be compared.
 * Writing first reads the present cookie, then stores it with the current set-up version.
 */
#include "store/setup_stamp.h"

#include <string>

namespace halvion {

namespace {

constexpr std::uint32_t kCookieMask = 0xFFFFFF;
constexpr int kVersionShift = 24;
constexpr std::uint32_t kVersionMask = 0x3F;
constexpr std::uint32_t kHostnameIndexLeftOut = 1u << 30;

// The live cookie can outgrow 24 bits: 0x1000005 is cut to 5, just as the stamp holds it.
std::uint32_t cut_cookie(std::int64_t cookie) {
  return static_cast<std::uint32_t>(cookie) & kCookieMask;
}

SetupStamp decode(std::int64_t user_version) {
  const auto bits = static_cast<std::uint32_t>(user_version);
  return SetupStamp{static_cast<int>((bits >> kVersionShift) & kVersionMask), bits & kCookieMask,
                    (bits & kHostnameIndexLeftOut) != 0};
}

// Version 3 with cookie 5 gives 3 * 2^24 + 5 = 50331653; with the index left out, bit 30 adds
// 1073741824. Masking the version keeps it from spilling into bit 30.
std::int32_t encode(const SetupStamp& stamp) {
  std::uint32_t bits = (static_cast<std::uint32_t>(stamp.version) & kVersionMask) << kVersionShift;
  bits |= stamp.schema_cookie & kCookieMask;
  if (stamp.unique_hostname_index_left_out) bits |= kHostnameIndexLeftOut;
  return static_cast<std::int32_t>(bits);  // bit 31 stays clear: a positive number
}

}  // namespace

Result<StampedFile> read_setup_stamp(SqliteConnection& connection) {
  ASSIGN_OR_RETURN(SqliteStatement statement,
                   connection.prepare("SELECT u.user_version, s.schema_version "
                                      "FROM pragma_user_version AS u, pragma_schema_version AS s"));
  ASSIGN_OR_RETURN(const bool has_row, statement.step());
  if (!has_row) return make_error("no header values");  // the pragmas always give one row
  ASSIGN_OR_RETURN(const std::int64_t user_version, statement.column_int64(0));
  ASSIGN_OR_RETURN(const std::int64_t cookie, statement.column_int64(1));
  return StampedFile{decode(user_version), cut_cookie(cookie)};
}

Status write_setup_stamp(SqliteConnection& connection, bool unique_hostname_index_left_out) {
  // Only the cookie is used; the old stamp is replaced whole.
  ASSIGN_OR_RETURN(const StampedFile file, read_setup_stamp(connection));
  const SetupStamp stamp{kInventorySetupVersion, file.schema_cookie, unique_hostname_index_left_out};
  // A pragma takes no parameters; the number is this program's own.
  const std::string sql = "PRAGMA user_version = " + std::to_string(encode(stamp));
  return connection.execute_batch(sql.c_str());
}

}  // namespace halvion
