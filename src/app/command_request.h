// A command as the shell hands it over: the name, the arguments and the responder through
// which it is answered exactly once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "base/result.h"
#include "records/json/json_value.h"

namespace halvion {

// An answer: the compact JSON text of the value, or the error text as the page shows it.
using CommandAnswer = Result<std::string>;

// Arguments that came as raw bytes instead of a JSON object. The page never sends them, but
// the bridge could; every argument read from them fails.
struct RawBytesPayload {
  std::vector<std::uint8_t> bytes;
};

using CommandArguments = std::variant<JsonValue, RawBytesPayload>;

// Answers one request once. Moving passes the duty on; a responder that ends without having
// answered (a task destroyed at shut-down, say) answers with an error, so no caller waits
// forever. Answering a second time is ignored.
class Responder {
 public:
  using Callback = std::function<void(CommandAnswer)>;

  Responder() = default;
  explicit Responder(Callback callback) : callback_(std::move(callback)) {}
  Responder(Responder&& other) noexcept : callback_(std::exchange(other.callback_, nullptr)) {}
  Responder& operator=(Responder&& other) noexcept;
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;
  ~Responder();

  void answer(CommandAnswer answer);
  bool answered() const { return !callback_; }

 private:
  Callback callback_;
};

inline constexpr const char kUnansweredCommandError[] = "The command ended without an answer.";
// Text that is not UTF-8 would be stored as it came and then fail every later read of the
// rows it reached, so a request holding any is turned away before a handler sees it.
inline constexpr const char kRequestNotUtf8Error[] =
    "The request holds text that is not valid UTF-8; nothing was run.";

struct CommandRequest {
  std::string name;
  CommandArguments arguments;
  Responder responder;
};

}  // namespace halvion
