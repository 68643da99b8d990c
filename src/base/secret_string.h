// Text that holds a secret (a password, a token, the JSON payload around them). It behaves like
// a small string but overwrites its bytes with zeros before it lets go of them, so a password
// does not linger in freed memory after the command that needed it has returned. It has no
// stream operator on purpose: a secret is never printed.
#pragma once

#include <string.h>  // explicit_bzero

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace halvion {

// Zeroes a plain string that held a secret (its whole buffer) and leaves it empty.
inline void wipe_text(std::string& text) {
  if (text.capacity() > 0) explicit_bzero(text.data(), text.capacity());
  text.clear();
}

class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string_view text) : text_(text) {}
  // Takes over the buffer of `text`; a short text that lived inside `text` itself is wiped
  // there, so no copy is left behind.
  explicit SecretString(std::string&& text) : text_(std::move(text)) { wipe_text(text); }
  SecretString(const char* data, std::size_t size) : text_(data, size) {}

  SecretString(const SecretString& other) : text_(other.text_) {}
  SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) { other.wipe(); }
  SecretString& operator=(const SecretString& other) {
    if (this != &other) {
      wipe();
      text_ = other.text_;
    }
    return *this;
  }
  SecretString& operator=(SecretString&& other) noexcept {
    if (this != &other) {
      wipe();
      text_.swap(other.text_);
      other.wipe();
    }
    return *this;
  }
  ~SecretString() { wipe(); }

  std::string_view view() const { return text_; }
  const char* data() const { return text_.data(); }
  // For filling a buffer sized up front (a read into it leaves no copy behind).
  char* data() { return text_.data(); }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  // Zeroes the whole buffer (also the bytes past the end that an earlier, longer value used)
  // and leaves the text empty.
  void wipe() { wipe_text(text_); }

  friend bool operator==(const SecretString& a, const SecretString& b) {
    return a.text_ == b.text_;
  }

 private:
  std::string text_;
};

// The same for a SecretString, so that code written for either kind of password reads alike.
inline void wipe_text(SecretString& text) { text.wipe(); }

}  // namespace halvion
