// Wiping of buffers that held key material (keys, key text, key literals and
// the statements built from them), over their whole allocated size, so that
// freed memory keeps no copy of a database key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korvell::storage {

void secure_wipe(void* data, std::size_t size);
// Zeroes every allocated byte of the text, then leaves it empty.
void secure_wipe(std::string& text);

// A std::string that wipes its buffer when it goes away.
class WipedString {
 public:
  WipedString() = default;
  explicit WipedString(std::string text) : text_(std::move(text)) {}
  WipedString(const WipedString&) = delete;
  WipedString& operator=(const WipedString&) = delete;
  ~WipedString() { secure_wipe(text_); }
  std::string& text() { return text_; }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace korvell::storage
