/*
 * Wraps one prepared statement: values are bound, step moves to a row, and the column getters read
 * that row. The getters check the storage class before they fetch a value, so SQLite's silent
 * conversions between kinds do not take place; text is also checked as UTF-8. The class check
 * comes from column_class on most paths, while the text views ask SQLite directly and work out the
 * exact failure afterwards. Messages of failed SQLite calls are read from the connection, which is
 * shared with its other statements, so they are copied at once.
 */
#include "store/sqlite_statement.h"

#include <limits>

#include "base/utf8.h"

namespace halvion {

namespace {

const char* storage_class_name(int storage_class) {
  switch (storage_class) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    default: return "Blob";
  }
}

}  // namespace

Error SqliteStatement::last_error() const { return make_error(sqlite3_errmsg(connection_)); }

// Binding is refused by SQLite once a statement has been stepped and not reset, also when it ran
// to the end, so a statement that is run repeatedly needs reset before its next bind.
Status SqliteStatement::check_bind(int code) const {
  if (code != SQLITE_OK) return last_error();
  return ok_status();
}

Status SqliteStatement::bind_text(int index, std::string_view value) {
  // SQLite binds a null pointer as NULL, and an empty std::string_view may hold one: an empty
  // text must stay a text.
  const char* data = value.data() != nullptr ? value.data() : "";
  // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may
  // change or go away afterwards. The explicit size keeps zero bytes inside the text.
  return check_bind(sqlite3_bind_text64(statement_.get(), index, data, value.size(),
                                        SQLITE_TRANSIENT, SQLITE_UTF8));
}

Status SqliteStatement::bind_int64(int index, std::int64_t value) {
  return check_bind(sqlite3_bind_int64(statement_.get(), index, value));
}

Status SqliteStatement::bind_double(int index, double value) {
  return check_bind(sqlite3_bind_double(statement_.get(), index, value));
}

Status SqliteStatement::bind_null(int index) {
  return check_bind(sqlite3_bind_null(statement_.get(), index));
}

int SqliteStatement::parameter_count() const {
  return sqlite3_bind_parameter_count(statement_.get());
}

Result<bool> SqliteStatement::step() {
  const int code = sqlite3_step(statement_.get());
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // The message is taken before the reset, as a later call on the connection may replace it. The
  // reset ends the failed run, so the statement can be bound and stepped again.
  Error error = last_error();
  sqlite3_reset(statement_.get());
  return error;
}

Result<std::int64_t> SqliteStatement::execute() {
  while (true) {
    ASSIGN_OR_RETURN(const bool has_row, step());
    if (!has_row) break;
  }
  // SQLite keeps this count per connection, for the latest INSERT, UPDATE or DELETE. After another
  // kind of statement, such as CREATE TABLE, it is still the count of an earlier one.
  return static_cast<std::int64_t>(sqlite3_changes64(connection_));
}

void SqliteStatement::reset() { sqlite3_reset(statement_.get()); }

int SqliteStatement::column_count() const { return sqlite3_column_count(statement_.get()); }

Result<int> SqliteStatement::column_class(int index) const {
  // SQLite would answer SQLITE_NULL for a position outside the row, which the optional getters
  // would take for an absent value. With one column, index 0 passes while 1 and -1 fail here.
  if (index < 0 || index >= column_count()) {
    return make_error("Invalid column index: " + std::to_string(index));
  }
  return sqlite3_column_type(statement_.get(), index);
}

Error SqliteStatement::column_type_error(int index, int storage_class) const {
  const char* name = sqlite3_column_name(statement_.get(), index);
  return make_error(std::string("Invalid column type ") + storage_class_name(storage_class) +
                    " at index: " + std::to_string(index) + ", name: " + (name ? name : ""));
}

Error SqliteStatement::conversion_error(int index, const Utf8Error& bad) const {
  return make_error("Conversion error from type Text at index: " + std::to_string(index) + ", " +
                    bad.describe());
}

std::string_view SqliteStatement::raw_text(int index) const {
  // Text first, then its size: the order in which SQLite converts each at most once.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_.get(), index));
  const int size = sqlite3_column_bytes(statement_.get(), index);
  return std::string_view(bytes ? bytes : "", static_cast<std::size_t>(size));
}

Result<std::string_view> SqliteStatement::read_text_view(int index) const {
  const std::string_view text = raw_text(index);
  // SQLite stores text without checking its encoding, so bad bytes can come back from a column of
  // class Text. The bytes 61 ff 62, for example, fail at index 1.
  if (const auto bad = find_utf8_error(text)) return conversion_error(index, *bad);
  return text;
}

Status SqliteStatement::column_text_views(std::span<const int> indexes,
                                          std::span<std::string_view* const> views) const {
  // `views` needs at least as many entries as `indexes`. A failure leaves the earlier views set
  // and the later ones untouched: for indexes 0, 2, 5 with a NULL in column 2, only views[0] is
  // written.
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    const int index = indexes[i];
    if (sqlite3_column_type(statement_.get(), index) != SQLITE_TEXT) return not_text_error(index);
    const std::string_view text = raw_text(index);
    if (const auto bad = find_utf8_error(text)) return conversion_error(index, *bad);
    *views[i] = text;
  }
  return ok_status();
}

Result<std::string> SqliteStatement::read_text(int index) const {
  ASSIGN_OR_RETURN(const std::string_view text, read_text_view(index));
  return std::string(text);
}

Result<std::string> SqliteStatement::column_text(int index) const {
  ASSIGN_OR_RETURN(const int storage_class, column_class(index));
  if (storage_class != SQLITE_TEXT) return column_type_error(index, storage_class);
  return read_text(index);
}

// Callers arrive here when SQLite's answer was not SQLITE_TEXT, which for SQLITE_NULL may mean a
// real NULL or a position outside the row. column_class tells them apart: in a one-column row,
// index 1 gives the index failure and a NULL at index 0 gives the type failure.
Error SqliteStatement::not_text_error(int index) const {
  Result<int> storage_class = column_class(index);
  if (!storage_class.ok()) return std::move(storage_class).take_error();
  return column_type_error(index, *storage_class);
}

Result<std::string_view> SqliteStatement::column_text_view(int index) const {
  // SQLite answers NULL for a column past the row, so a text is always in range: the index
  // is checked only on the way to a failure, which a list of thousands of rows never takes.
  if (sqlite3_column_type(statement_.get(), index) != SQLITE_TEXT) return not_text_error(index);
  return read_text_view(index);
}

Status SqliteStatement::column_text_into(int index, std::string& into) const {
  ASSIGN_OR_RETURN(const std::string_view text, column_text_view(index));
  // Reached only when the checks passed, so after a failure `into` still holds its previous text.
  into.assign(text);
  return ok_status();
}

Result<std::optional<std::string_view>> SqliteStatement::column_optional_text_view(
    int index) const {
  ASSIGN_OR_RETURN(const int storage_class, column_class(index));
  if (storage_class == SQLITE_NULL) return std::optional<std::string_view>();
  if (storage_class != SQLITE_TEXT) return column_type_error(index, storage_class);
  ASSIGN_OR_RETURN(const std::string_view text, read_text_view(index));
  return std::optional<std::string_view>(text);
}

Result<std::optional<std::string>> SqliteStatement::column_optional_text(int index) const {
  ASSIGN_OR_RETURN(const int storage_class, column_class(index));
  if (storage_class == SQLITE_NULL) return std::optional<std::string>();
  if (storage_class != SQLITE_TEXT) return column_type_error(index, storage_class);
  ASSIGN_OR_RETURN(std::string text, read_text(index));
  return std::optional<std::string>(std::move(text));
}

Result<std::int64_t> SqliteStatement::column_int64(int index) const {
  ASSIGN_OR_RETURN(const int storage_class, column_class(index));
  // No conversion is tried: the text '7' is a failure, not the number 7.
  if (storage_class != SQLITE_INTEGER) return column_type_error(index, storage_class);
  return static_cast<std::int64_t>(sqlite3_column_int64(statement_.get(), index));
}

Result<std::optional<std::int64_t>> SqliteStatement::column_optional_int64(int index) const {
  ASSIGN_OR_RETURN(const int storage_class, column_class(index));
  if (storage_class == SQLITE_NULL) return std::optional<std::int64_t>();
  if (storage_class != SQLITE_INTEGER) return column_type_error(index, storage_class);
  return std::optional<std::int64_t>(sqlite3_column_int64(statement_.get(), index));
}

Result<std::uint16_t> SqliteStatement::column_port(int index) const {
  ASSIGN_OR_RETURN(const std::int64_t value, column_int64(index));
  // The range is checked before the narrowing cast, which would otherwise wrap: 70000 would become
  // 70000 - 65536 = 4464.
  if (value < 0 || value > std::numeric_limits<std::uint16_t>::max()) {
    return make_error("Integer " + std::to_string(value) + " out of range at index " +
                      std::to_string(index));
  }
  return static_cast<std::uint16_t>(value);
}

Result<std::optional<double>> SqliteStatement::column_optional_double(int index) const {
  ASSIGN_OR_RETURN(const int storage_class, column_class(index));
  if (storage_class == SQLITE_NULL) return std::optional<double>();
  // A whole number may be stored as INTEGER, so it is accepted here. Above 2^53 a double cannot
  // hold each integer: 9007199254740993 becomes 9007199254740992.
  if (storage_class == SQLITE_INTEGER) {
    return std::optional<double>(static_cast<double>(sqlite3_column_int64(statement_.get(), index)));
  }
  if (storage_class != SQLITE_FLOAT) return column_type_error(index, storage_class);
  return std::optional<double>(sqlite3_column_double(statement_.get(), index));
}

Result<bool> SqliteStatement::column_flag(int index) const {
  ASSIGN_OR_RETURN(const std::int64_t value, column_int64(index));
  return value != 0;
}

}  // namespace halvion
