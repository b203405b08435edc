#include "gpui/core/deep_links/query_pairs.hpp"

#include "platform/url/percent_encoding.hpp"

namespace korvell::gpui {

namespace {

std::string form_decode(std::string_view text) {
  std::string plus(text);
  for (char& c : plus) {
    if (c == '+') c = ' ';
  }
  return platform::url::percent_decode(plus);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> form_query_pairs(std::string_view query) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (true) {
    const auto amp = query.find('&');
    const std::string_view piece = query.substr(0, amp);
    if (!piece.empty()) {
      const auto eq = piece.find('=');
      std::string_view key = piece.substr(0, eq);
      std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
      pairs.emplace_back(form_decode(key), form_decode(value));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return pairs;
}

}  // namespace korvell::gpui
