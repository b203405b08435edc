// A std::string that briefly holds secret text (a key's hex, a serialised
// secrets file) and is wiped before its memory is freed. Reserve the full size
// up front: growing the string reallocates and leaves unwiped copies behind.
#pragma once

#include <openssl/crypto.h>

#include <string>
#include <utility>

namespace korvell::platform::crypto {

struct WipedString {
  std::string text;

  WipedString() = default;
  explicit WipedString(std::string t) : text(std::move(t)) {}
  WipedString(WipedString&&) = default;
  WipedString& operator=(WipedString&&) = delete;
  WipedString(const WipedString&) = delete;
  WipedString& operator=(const WipedString&) = delete;
  ~WipedString() { OPENSSL_cleanse(text.data(), text.size()); }
};

}  // namespace korvell::platform::crypto
