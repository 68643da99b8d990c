#include "app/command_request.h"

namespace halvion {

Responder& Responder::operator=(Responder&& other) noexcept {
  if (this != &other) {
    if (callback_) answer(make_error(kUnansweredCommandError));
    callback_ = std::exchange(other.callback_, nullptr);
  }
  return *this;
}

Responder::~Responder() {
  if (callback_) answer(make_error(kUnansweredCommandError));
}

void Responder::answer(CommandAnswer answer) {
  if (!callback_) return;
  Callback callback = std::exchange(callback_, nullptr);
  try {
    callback(std::move(answer));
  } catch (...) {
    // The caller's callback failed; there is nobody left to tell.
  }
}

}  // namespace halvion
