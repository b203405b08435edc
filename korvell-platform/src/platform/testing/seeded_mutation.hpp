// Damaged copies of valid inputs, for the tests that hold a reader to "a value
// or a clean error, never a crash" and "what is written reads back equal".
// Each input is a text from a pool (the valid texts given, plus the mutated
// texts the test reported as read into a value not met before) with one to
// four edits: a bit flipped, bytes inserted, removed or repeated, a token of
// the reader's own vocabulary put in or swapped in, a piece of another pool
// text spliced in, or a whole word (a name, a number, a keyword) swapped for a
// token or for another text's word. The only source of chance is mt19937_64
// under the given seed, whose sequence the standard fixes, so a failing input
// comes back on every run and every machine. Used by test programs only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace korvell::platform::testing {

class SeededMutator {
 public:
  static constexpr std::size_t kMaxPoolSize = 512;

  // REQUIRES: corpus not empty.
  SeededMutator(std::uint64_t seed, std::vector<std::string> corpus, std::vector<std::string> dictionary)
      : random_(seed), pool_(std::move(corpus)), dictionary_(std::move(dictionary)) {
    for (const auto& text : pool_) max_kept_bytes_ = std::max(max_kept_bytes_, 2 * text.size());
  }

  // The next input: a pool text with one edit, or two, three or four with
  // halving chances (most strict readers refuse a text damaged in many places).
  std::string next() {
    std::string text = pool_[below(pool_.size())];
    edit(text);
    for (int more = 0; more < 3 && below(2) == 0; ++more) edit(text);
    return text;
  }

  // A mutated text the reader accepted, with the canonical form of what it
  // read: later inputs may start from it when that form is new, so the pool
  // fills with different values instead of spellings of one.
  void keep(std::string text, std::string_view read_as) {
    if (text.size() > max_kept_bytes_ || !seen_.emplace(read_as).second) return;
    if (pool_.size() < kMaxPoolSize) {
      pool_.push_back(std::move(text));
    } else {
      pool_[below(pool_.size())] = std::move(text);
    }
  }

  // A number in [0, n); n > 0. The modulo bias is irrelevant here and keeps
  // the draw independent of the standard library's distributions.
  std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }

 private:
  // Bytes that steer most of our readers, drawn more often than the rest.
  static constexpr std::string_view kSyntaxBytes = "{}[]\":,\\ \t\n-+.eE0123456789/?#%@&=()_tfn";
  static constexpr std::string_view kDelimiters = "{}[](),: \t\n";

  char some_byte() {
    if (below(2) == 0) return kSyntaxBytes[below(kSyntaxBytes.size())];
    return static_cast<char>(below(256));
  }

  // A piece of a pool text, up to 32 bytes.
  std::string some_piece() {
    const std::string& from = pool_[below(pool_.size())];
    if (from.empty()) return {};
    const std::size_t start = below(from.size());
    return from.substr(start, 1 + below(std::min<std::size_t>(32, from.size() - start)));
  }

  // The word around `at`: the run of bytes between delimiters, so that a
  // quoted name, a number or a keyword is replaced whole and the text around
  // it keeps its shape.
  std::pair<std::size_t, std::size_t> word_at(const std::string& text, std::size_t at) const {
    auto is_delimiter = [](char c) { return kDelimiters.find(c) != std::string_view::npos; };
    std::size_t start = std::min(at, text.size());
    while (start > 0 && !is_delimiter(text[start - 1])) --start;
    std::size_t end = start;
    while (end < text.size() && !is_delimiter(text[end])) ++end;
    return {start, end - start};
  }

  // A word of a pool text.
  std::string some_word() {
    const std::string& from = pool_[below(pool_.size())];
    const auto [start, length] = word_at(from, below(from.size() + 1));
    return from.substr(start, length);
  }

  std::string some_token() {
    if (dictionary_.empty()) return std::string(1, some_byte());
    return dictionary_[below(dictionary_.size())];
  }

  void edit(std::string& text) {
    const std::size_t at = below(text.size() + 1);
    // The length of a range starting at `at`: 1 to 8 bytes, within the text.
    auto span = [&] { return at == text.size() ? 0 : 1 + below(std::min<std::size_t>(8, text.size() - at)); };
    switch (below(10)) {
      case 0:
        if (at < text.size()) text[at] = static_cast<char>(text[at] ^ (1 << below(8)));
        break;
      case 1:
        text.insert(at, 1, some_byte());
        break;
      case 2:
        text.erase(at, span());
        break;
      case 3:
        text.insert(at, some_token());
        break;
      case 4:
        text.replace(at, span(), some_token());
        break;
      case 5: {
        const std::string repeated = text.substr(at, span());
        text.insert(below(text.size() + 1), repeated);
        break;
      }
      case 6:
        text.insert(at, some_piece());
        break;
      case 7:
        text.replace(at, span(), some_piece());
        break;
      case 8: {
        const auto [start, length] = word_at(text, at);
        text.replace(start, length, some_token());
        break;
      }
      default: {
        const auto [start, length] = word_at(text, at);
        text.replace(start, length, some_word());
        break;
      }
    }
  }

  std::mt19937_64 random_;
  std::vector<std::string> pool_;
  std::vector<std::string> dictionary_;
  std::unordered_set<std::string> seen_;
  // Edits add more than they remove: without this bound the pool would drift
  // towards long texts and a bounded run would slow down as it goes.
  std::size_t max_kept_bytes_ = 64;
};

}  // namespace korvell::platform::testing
