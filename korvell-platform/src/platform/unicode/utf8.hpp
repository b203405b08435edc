// UTF-8 text as a sequence of Unicode scalar values, decoded with validation
// (on ICU's UTF-8 macros). An ill-formed sequence is one unit: its maximal
// invalid subpart, reported as invalid and standing for U+FFFD, the usual
// substitution rule, so "lossy" decoding here matches other platforms.
#pragma once

#include <cstddef>
#include <expected>
#include <iterator>
#include <string>
#include <string_view>

namespace korvell::platform::unicode {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One decoded unit of a UTF-8 text.
struct Scalar {
  char32_t value = 0;      // the scalar, or U+FFFD for an invalid sequence
  std::size_t offset = 0;  // byte offset of the first byte
  std::size_t length = 0;  // bytes taken (1..4)
  bool valid = true;       // false for an ill-formed sequence
};

// Decodes the unit that starts at `offset`. REQUIRES: offset < text.size().
Scalar decode_at(std::string_view text, std::size_t offset);

// Forward range over the units of a text: `for (Scalar s : Utf8Scalars(text))`.
class Utf8Scalars {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = Scalar;
    using difference_type = std::ptrdiff_t;
    using pointer = const Scalar*;
    using reference = const Scalar&;

    iterator() = default;
    iterator(std::string_view text, std::size_t offset) : text_(text), offset_(offset) { load(); }
    const Scalar& operator*() const { return current_; }
    const Scalar* operator->() const { return &current_; }
    iterator& operator++() {
      offset_ += current_.length;
      load();
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const iterator& o) const { return offset_ == o.offset_; }

   private:
    void load() {
      if (offset_ < text_.size()) current_ = decode_at(text_, offset_);
    }
    std::string_view text_;
    std::size_t offset_ = 0;
    Scalar current_;
  };

  explicit Utf8Scalars(std::string_view text) : text_(text) {}
  iterator begin() const { return {text_, 0}; }
  iterator end() const { return {text_, text_.size()}; }

 private:
  std::string_view text_;
};

// Where and why a text is not valid UTF-8.
struct Utf8Error {
  std::size_t offset = 0;  // byte offset of the first ill-formed sequence
  std::string message;
};

enum class InvalidUtf8 {
  report,   // the first ill-formed sequence is an error
  replace,  // each ill-formed sequence becomes U+FFFD
};

bool is_valid_utf8(std::string_view text);
// Offset of the first ill-formed sequence, as an error; success when valid.
std::expected<void, Utf8Error> validate_utf8(std::string_view text);
std::expected<std::u32string, Utf8Error> decode_utf8(std::string_view text, InvalidUtf8 mode);
// The text with every ill-formed sequence replaced by U+FFFD.
std::string to_valid_utf8(std::string_view text);
void append_utf8(std::string& out, char32_t scalar);
std::string encode_utf8(std::u32string_view scalars);

}  // namespace korvell::platform::unicode
