// A parsed URL as browsers read it: the scheme lower-cased, special schemes
// (http, https, ws, wss, ftp, file) with a parsed host and dot segments
// resolved, the default port dropped, and every component percent-encoded
// the way its serialisation needs. A Url is a plain value; parse() never
// throws and a failure comes back as a UrlError.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/url/host.hpp"
#include "platform/url/url_error.hpp"

namespace korvell::platform::url {

class Url;

// Parses text as an absolute URL, or relative to base when base is given.
// Leading and trailing C0 controls and spaces and every tab, LF and CR are
// ignored; ill-formed UTF-8 is read as U+FFFD.
std::expected<Url, UrlError> parse(std::string_view input, const Url* base = nullptr);

// The port of a special scheme ("http" 80, "https" 443, "ws" 80, "wss" 443, "ftp" 21).
std::optional<std::uint16_t> default_port(std::string_view scheme);
// http, https, ws, wss, ftp and file.
bool is_special_scheme(std::string_view scheme);

class Url {
 public:
  // The record.
  const std::string& scheme() const { return scheme_; }  // lower case, no ':'
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  const std::optional<Host>& host_record() const { return host_; }
  std::optional<HostKind> host_kind() const;
  std::optional<std::uint16_t> port_number() const { return port_; }  // absent when default
  bool has_opaque_path() const { return opaque_path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }
  bool is_special() const { return special_; }
  bool has_credentials() const { return !username_.empty() || !password_.empty(); }

  // The serialisation and its parts, as browsers expose them.
  std::string href() const;
  std::string origin() const;    // "scheme://host[:port]" or "null"
  std::string protocol() const;  // scheme and ':'
  std::string host() const;      // host and ":port" when there is a port
  std::string hostname() const;
  std::string port() const;
  const std::string& pathname() const { return path_; }
  std::string search() const;  // "" or "?query"
  std::string hash() const;    // "" or "#fragment"

  bool operator==(const Url&) const = default;

 private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<Host> host_;
  std::optional<std::uint16_t> port_;
  // Without an opaque path this is every segment with a '/' before it
  // ("" is no segment, "/" one empty segment); with one, the text as written.
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
  bool opaque_path_ = false;
  bool special_ = false;
};

}  // namespace korvell::platform::url
