// SecretText: a text that may hold a provider secret (a key, a token, a URL
// with a key in its query, a Basic authorization value). Its whole allocated
// buffer is overwritten with zero bytes when the text is replaced or
// destroyed, so a secret does not linger in freed memory. Copies are secrets
// of their own and are wiped the same way. Not thread-safe to mutate.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace korvell::connector_kit {

// Overwrites the whole capacity of the string with zero bytes and empties it.
void wipe_string(std::string& text);

class SecretText {
 public:
  SecretText() = default;
  SecretText(std::string text) : text_(std::move(text)) {}
  SecretText(std::string_view text) : text_(text) {}
  SecretText(const char* text) : text_(text) {}
  SecretText(const SecretText& other) : text_(other.text_) {}
  SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) { wipe_string(other.text_); }
  SecretText& operator=(const SecretText& other) {
    if (this != &other) {
      wipe_string(text_);
      text_ = other.text_;
    }
    return *this;
  }
  SecretText& operator=(SecretText&& other) noexcept {
    if (this != &other) {
      wipe_string(text_);
      text_ = std::move(other.text_);
      wipe_string(other.text_);
    }
    return *this;
  }
  ~SecretText() { wipe_string(text_); }

  std::string_view view() const { return text_; }
  const std::string& str() const { return text_; }
  // For building the text in place; reserve first so that growing does not
  // leave unwiped copies behind.
  std::string& mutable_str() { return text_; }
  bool empty() const { return text_.empty(); }
  std::size_t size() const { return text_.size(); }

  bool operator==(const SecretText& other) const { return text_ == other.text_; }
  bool operator==(std::string_view other) const { return text_ == other; }

 private:
  std::string text_;
};

}  // namespace korvell::connector_kit
