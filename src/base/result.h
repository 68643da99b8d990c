// Errors as values. A Result<T> holds either a T or the exact text the user will see; no
// numeric codes travel upwards. Status is Result<void>. The macros keep call sites short in
// the style of absl's status_macros.h.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace halvion {

// The error text of a failed operation, exactly as it is shown.
struct Error {
  std::string message;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

template <typename T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  Result(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : error_(std::move(error.message)) {}  // NOLINT

  // A value convertible to T (a string literal for Result<std::string>, say).
  template <typename U,
            typename = std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                        !std::is_same_v<std::decay_t<U>, T> &&
                                        !std::is_same_v<std::decay_t<U>, Error> &&
                                        !std::is_same_v<std::decay_t<U>, Result>>>
  Result(U&& value) : value_(std::in_place, std::forward<U>(value)) {}  // NOLINT

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  const T& value() const& { assert(ok()); return *value_; }
  T& value() & { assert(ok()); return *value_; }
  T&& value() && { assert(ok()); return std::move(*value_); }

  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // The error text; empty when the result holds a value.
  const std::string& error() const& { return error_; }
  std::string&& error() && { return std::move(error_); }
  Error take_error() && { return Error{std::move(error_)}; }

 private:
  std::optional<T> value_;
  std::string error_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : failed_(true), error_(std::move(error.message)) {}  // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }

  const std::string& error() const& { return error_; }
  std::string&& error() && { return std::move(error_); }
  Error take_error() && { return Error{std::move(error_)}; }

 private:
  bool failed_ = false;
  std::string error_;
};

using Status = Result<void>;

inline Status ok_status() { return Status(); }

}  // namespace halvion

#define HALVION_CONCAT_INNER_(a, b) a##b
#define HALVION_CONCAT_(a, b) HALVION_CONCAT_INNER_(a, b)

// Returns the error of `expr` (a Result or Status) from the enclosing function.
#define RETURN_IF_ERROR(expr)                                  \
  do {                                                         \
    auto&& halvion_status_ = (expr);                           \
    if (!halvion_status_.ok())                                 \
      return std::move(halvion_status_).take_error();          \
  } while (false)

// `ASSIGN_OR_RETURN(auto x, f());` declares x from the value of f() or returns its error.
#define ASSIGN_OR_RETURN(lhs, expr) \
  ASSIGN_OR_RETURN_IMPL_(HALVION_CONCAT_(halvion_result_, __LINE__), lhs, expr)
#define ASSIGN_OR_RETURN_IMPL_(tmp, lhs, expr) \
  auto tmp = (expr);                           \
  if (!tmp.ok()) return std::move(tmp).take_error(); \
  lhs = std::move(tmp).value()
