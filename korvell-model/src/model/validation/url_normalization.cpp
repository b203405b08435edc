#include "model/validation/url_normalization.hpp"

#include <vector>

#include "model/unicode_text.hpp"
#include "model/validation/registrable_domain.hpp"
#include "platform/url/url.hpp"

namespace korvell::model {

namespace url = platform::url;

std::optional<std::string> linkedin_canonical_url(std::string_view registrable, std::string_view path) {
  static const std::optional<std::string> linkedin = registrable_domain(kLinkedinDomain);
  if (!linkedin || registrable != *linkedin) return std::nullopt;
  std::vector<std::string_view> segments;
  std::size_t pos = 0;
  while (pos <= path.size() && segments.size() < 2) {
    auto next = path.find('/', pos);
    std::string_view segment = path.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
    if (!segment.empty()) segments.push_back(segment);
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  if (segments.size() < 2) return std::nullopt;
  if (segments[0] != "in" && segments[0] != "company") return std::nullopt;
  return *linkedin + "/" + std::string(segments[0]) + "/" + unicode_lower(segments[1]);
}

std::optional<std::string> normalize_url(std::string_view text, const UrlOptions& options) {
  text = trim_unicode(text);
  if (text.empty() || contains_unicode_white_space(text)) return std::nullopt;

  const bool own_scheme = text.find("://") != std::string_view::npos;
  auto parsed = own_scheme ? url::parse(text) : url::parse("https://" + std::string(text));
  if (!parsed) return std::nullopt;
  const url::Url& u = *parsed;
  if (u.scheme() != "http" && u.scheme() != "https") return std::nullopt;
  if (u.has_credentials()) return std::nullopt;
  if (u.host_kind() != url::HostKind::Domain) return std::nullopt;
  const std::string host = u.hostname();
  auto registrable = registrable_domain(host);
  if (!registrable) return std::nullopt;

  if (options.linkedin_canonical) {
    if (auto canonical = linkedin_canonical_url(*registrable, u.pathname())) return canonical;
  }
  if (options.domain_only) return registrable;

  std::string out;
  if (!options.strip_scheme && (own_scheme || options.add_scheme)) {
    out += u.scheme();
    out += "://";
  }
  std::string_view shown_host = host;
  if (options.strip_www && shown_host.starts_with("www.") && registrable_domain(shown_host.substr(4))) {
    shown_host.remove_prefix(4);
  }
  out += shown_host;
  if (auto port = u.port_number()) {
    out += ':';
    out += std::to_string(*port);
  }

  std::string path = u.pathname();
  if (path == "/") {
    std::string_view before_query = text.substr(0, text.find_first_of("?#"));
    if (!before_query.ends_with('/')) path.clear();
  }
  if (options.strip_trailing_slash) {
    while (!path.empty() && path.back() == '/') path.pop_back();
  }
  out += path;

  if (!options.strip_query) {
    if (u.query()) {
      out += '?';
      out += *u.query();
    }
    if (u.fragment()) {
      out += '#';
      out += *u.fragment();
    }
  }
  return out;
}

}  // namespace korvell::model
