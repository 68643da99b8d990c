/*
 * Binds a list of typed values to a statement's numbered parameters and refuses a list whose
 * length differs from the count the statement declares.
 */
#include "store/row_query.h"

namespace halvion {

namespace {

Error parameter_count_error(std::size_t given, int expected) {
  return make_error("Wrong number of parameters passed to query. Got " + std::to_string(given) +
                    ", needed " + std::to_string(expected));
}

}  // namespace

Status SqlParam::bind_to(SqliteStatement& statement, int index) const {
  struct Binder {
    SqliteStatement& statement;
    int index;
    Status operator()(std::monostate) const { return statement.bind_null(index); }
    Status operator()(std::string_view text) const { return statement.bind_text(index, text); }
    Status operator()(std::int64_t number) const { return statement.bind_int64(index, number); }
    Status operator()(double number) const { return statement.bind_double(index, number); }
  };
  return std::visit(Binder{statement, index}, value_);
}

Status bind_query_params(SqliteStatement& statement, const SqlParams& params) {
  const int expected = statement.parameter_count();
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int index = static_cast<int>(i) + 1;
    // With 2 expected and four values given, indexes 1 and 2 are bound and index 3 stops here, so
    // the message says "Got 3".
    if (index > expected) {
      return parameter_count_error(static_cast<std::size_t>(expected) + 1, expected);
    }
    RETURN_IF_ERROR(params[i].bind_to(statement, index));
  }
  // Too few values shows only after the loop. SQLite reads a parameter that was never bound as
  // NULL, so without this check the statement would run with it.
  if (params.size() < static_cast<std::size_t>(expected)) {
    return parameter_count_error(params.size(), expected);
  }
  return ok_status();
}

}  // namespace halvion
