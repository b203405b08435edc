#include "model/validation/email_address.hpp"

#include "model/unicode_text.hpp"
#include "platform/unicode/ascii_case.hpp"
#include "platform/url/host.hpp"

namespace korvell::model {

namespace {

constexpr std::string_view kMailtoPrefix = "mailto:";
constexpr std::string_view kLocalPartSymbols = ".!#$%&'*+/=?^_{|}~-`";
constexpr std::size_t kMaxLabelChars = 63;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool starts_with_ascii_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && platform::unicode::ascii_iequal(text.substr(0, prefix.size()), prefix);
}

bool valid_label(std::string_view label) {
  if (label.empty() || label.size() > kMaxLabelChars) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (char c : label) {
    if (!is_ascii_alnum(c) && c != '-') return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> check_email(std::string_view text) {
  text = trim_unicode(text);
  if (starts_with_ascii_ci(text, kMailtoPrefix)) text.remove_prefix(kMailtoPrefix.size());
  auto at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view local = text.substr(0, at);
  std::string_view domain = text.substr(at + 1);
  if (local.empty() || domain.find('@') != std::string_view::npos) return std::nullopt;
  for (char c : local) {
    if (!is_ascii_alnum(c) && kLocalPartSymbols.find(c) == std::string_view::npos) return std::nullopt;
  }
  auto ascii = platform::url::domain_to_ascii(domain);
  if (!ascii) return std::nullopt;
  std::string_view name = *ascii;
  if (name.find('.') == std::string_view::npos) return std::nullopt;
  std::size_t pos = 0;
  while (true) {
    auto dot = name.find('.', pos);
    if (!valid_label(name.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos))) {
      return std::nullopt;
    }
    if (dot == std::string_view::npos) break;
    pos = dot + 1;
  }
  return std::string(local) + "@" + *ascii;
}

}  // namespace korvell::model
