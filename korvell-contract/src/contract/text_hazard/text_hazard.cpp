#include "contract/text_hazard/text_hazard.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/unicode/case_mapping.hpp"

namespace korvell::contract {

namespace {

// Tokens shorter than this after a vendor prefix or "bearer " are too short
// to be credentials; random tokens need this many characters and mixed case
// and digits before they are taken for secrets.
constexpr std::size_t kPrefixedTokenMinLength = 16;
constexpr std::size_t kMixedTokenMinLength = 32;

// Well-known starts of access tokens and API keys, tested in this order.
constexpr std::array<std::string_view, 18> kVendorPrefixes = {
    "sk-",                                                   // OpenAI-style secret keys
    "sk_live_",    "sk_test_", "rk_live_",                   // Stripe
    "ghp_",        "gho_",     "ghu_",     "ghs_",  "ghr_",  // GitHub tokens
    "github_pat_",                                           // GitHub fine-grained tokens
    "glpat-",                                                // GitLab
    "xoxb-",       "xoxp-",    "xoxa-",    "xoxr-",          // Slack
    "AKIA",                                                  // AWS access key ids
    "AIza",                                                  // Google API keys
    "eyJ",                                                   // JSON web tokens
};

constexpr std::string_view kKeyBlockMarker = "-----BEGIN";

bool is_ascii_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_token_char(unsigned char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '_' || c == '-'; }

std::size_t token_run_length(std::string_view text, std::size_t from) {
  std::size_t end = from;
  while (end < text.size() && is_token_char(static_cast<unsigned char>(text[end]))) ++end;
  return end - from;
}

// The byte patterns below are the UTF-8 forms of the characters; a scan over
// bytes finds them without decoding.
bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F) return true;
    // U+0080..U+009F are C2 80..C2 9F.
    if (c == 0xC2 && i + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool has_bidi_control(std::string_view text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (static_cast<unsigned char>(text[i]) != 0xE2) continue;
    const auto b1 = static_cast<unsigned char>(text[i + 1]);
    const auto b2 = static_cast<unsigned char>(text[i + 2]);
    if (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) return true;  // U+202A..U+202E
    if (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9) return true;  // U+2066..U+2069
  }
  return false;
}

bool has_markup_tag(std::string_view text) {
  // Lower-cased with the full Unicode mapping, so that letters outside ASCII
  // that lower-case to ASCII (the Kelvin sign gives "k") match too.
  const std::string lowered = platform::unicode::to_lower(text);
  return lowered.find("<korvell_") != std::string::npos || lowered.find("</korvell_") != std::string::npos;
}

bool starts_with_bearer(std::string_view rest) {
  constexpr std::string_view kBearer = "bearer ";
  if (rest.size() <= kBearer.size()) return false;
  for (std::size_t i = 0; i + 1 < kBearer.size(); ++i) {
    auto c = static_cast<unsigned char>(rest[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(kBearer[i])) return false;
  }
  return rest[kBearer.size() - 1] == ' ';
}

bool has_prefixed_token(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) {
      const auto before = static_cast<unsigned char>(text[i - 1]);
      if (is_ascii_letter(before) || is_ascii_digit(before)) continue;
    }
    const std::string_view rest = text.substr(i);
    for (std::string_view prefix : kVendorPrefixes) {
      if (rest.size() > prefix.size() && rest.starts_with(prefix) &&
          token_run_length(text, i + prefix.size()) >= kPrefixedTokenMinLength) {
        return true;
      }
    }
    if (starts_with_bearer(rest) && token_run_length(text, i + 7) >= kPrefixedTokenMinLength) return true;
  }
  return false;
}

bool has_long_mixed_token(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_token_char(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    bool upper = false, lower = false, digit = false;
    const std::size_t start = i;
    for (; i < text.size() && is_token_char(static_cast<unsigned char>(text[i])); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      upper |= c >= 'A' && c <= 'Z';
      lower |= c >= 'a' && c <= 'z';
      digit |= is_ascii_digit(c);
    }
    if (i - start >= kMixedTokenMinLength && upper && lower && digit) return true;
  }
  return false;
}

}  // namespace

TextHazard classify_text_hazard(std::string_view text) {
  if (has_control_character(text)) return TextHazard::ControlCharacter;
  if (has_bidi_control(text)) return TextHazard::BidiControl;
  if (has_markup_tag(text)) return TextHazard::MarkupTag;
  if (text.find(kKeyBlockMarker) != std::string_view::npos) return TextHazard::SecretLike;
  if (has_prefixed_token(text) || has_long_mixed_token(text)) return TextHazard::SecretLike;
  return TextHazard::Clean;
}

}  // namespace korvell::contract
