// The URL reading state machine. It walks the input byte by byte: every
// character that steers the machine is ASCII, and non-ASCII bytes are only
// ever percent-encoded or handed to the host parser, so working on UTF-8
// bytes gives the same result as working on code points.
#include <cstddef>

#include "platform/unicode/ascii_case.hpp"
#include "platform/unicode/utf8.hpp"
#include "platform/url/percent_encoding.hpp"
#include "platform/url/url.hpp"

namespace korvell::platform::url {
namespace {

constexpr int kEof = -1;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_tab_or_newline(char c) { return c == '\t' || c == '\n' || c == '\r'; }

// Trims C0 controls and spaces at both ends, drops tab, LF and CR, and
// replaces ill-formed UTF-8 with U+FFFD. Returns a view of the input itself
// when nothing has to change, else of scratch.
std::string_view clean_input(std::string_view input, std::string& scratch) {
  while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
  while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  bool has_tab_or_newline = false;
  for (char c : input) has_tab_or_newline = has_tab_or_newline || is_tab_or_newline(c);
  const bool valid = unicode::is_valid_utf8(input);
  if (valid && !has_tab_or_newline) return input;
  if (!valid) {
    scratch = unicode::to_valid_utf8(input);
  } else {
    scratch.assign(input);
  }
  if (has_tab_or_newline) std::erase_if(scratch, is_tab_or_newline);
  return scratch;
}

bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return s.size() == 2 && is_alpha(s[0]) && s[1] == ':'; }

bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  if (s.size() == 2) return true;
  char c = s[2];
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// "%2e" or "%2E" at s[i].
bool is_dot_encoded(std::string_view s, std::size_t i) {
  return s.size() >= i + 3 && s[i] == '%' && s[i + 1] == '2' && (s[i + 2] == 'e' || s[i + 2] == 'E');
}

bool is_single_dot_segment(std::string_view s) { return s == "." || (s.size() == 3 && is_dot_encoded(s, 0)); }

bool is_double_dot_segment(std::string_view s) {
  if (s == "..") return true;
  if (s.size() == 4) return (s[0] == '.' && is_dot_encoded(s, 1)) || (is_dot_encoded(s, 0) && s[3] == '.');
  if (s.size() == 6) return is_dot_encoded(s, 0) && is_dot_encoded(s, 3);
  return false;
}

// The first segment of a path kept as "/seg/seg...", or empty.
std::string_view first_segment(std::string_view path) {
  if (path.empty()) return {};
  std::size_t end = path.find('/', 1);
  return path.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
}

enum class State {
  SchemeStart,
  Scheme,
  NoScheme,
  SpecialRelativeOrAuthority,
  PathOrAuthority,
  Relative,
  RelativeSlash,
  SpecialAuthoritySlashes,
  SpecialAuthorityIgnoreSlashes,
  Authority,
  Host,
  Port,
  File,
  FileSlash,
  FileHost,
  PathStart,
  Path,
  OpaquePath,
  Query,
  Fragment,
};

}  // namespace

class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) : in_(input), base_(base) {}

  std::expected<Url, UrlError> run();

 private:
  int at(std::ptrdiff_t i) const {
    return i >= 0 && static_cast<std::size_t>(i) < in_.size()
               ? static_cast<unsigned char>(in_[static_cast<std::size_t>(i)])
               : kEof;
  }
  std::string_view rest_from(std::ptrdiff_t i) const {
    auto from = static_cast<std::size_t>(i);
    return from <= in_.size() ? in_.substr(from) : std::string_view();
  }
  // Encodes the input from p up to the next stop character into out and
  // returns the position of the last byte encoded, so the machine resumes at
  // the stop (or the end).
  std::ptrdiff_t encode_run(std::string& out, std::ptrdiff_t p, std::string_view stops, EncodeSet set) const {
    auto from = static_cast<std::size_t>(p);
    std::size_t end = stops.empty() ? in_.size() : in_.find_first_of(stops, from);
    if (end == std::string_view::npos) end = in_.size();
    percent_encode_to(out, in_.substr(from, end - from), set);
    return static_cast<std::ptrdiff_t>(end) - 1;
  }
  void set_scheme(std::string scheme) {
    url_.scheme_ = std::move(scheme);
    url_.special_ = is_special_scheme(url_.scheme_);
  }
  void copy_scheme_from_base() {
    url_.scheme_ = base_->scheme_;
    url_.special_ = base_->special_;
  }
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }
  void shorten_path() {
    std::string& path = url_.path_;
    if (url_.scheme_ == "file" && path.size() == 3 && path.find('/', 1) == std::string::npos &&
        is_normalized_windows_drive_letter(first_segment(path))) {
      return;
    }
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos) path.resize(slash);
  }

  std::string_view in_;
  const Url* base_;
  Url url_;
};

std::expected<Url, UrlError> UrlParser::run() {
  State state = State::SchemeStart;
  std::size_t buffer_begin = kNone;   // the buffer is always a run of input bytes
  std::size_t segment_begin = kNone;  // where the current path segment's '/' sits in the path
  bool at_sign_seen = false;
  bool inside_brackets = false;
  bool password_token_seen = false;
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(in_.size());

  for (std::ptrdiff_t p = 0;; ++p) {
    const int c = at(p);
    auto buffer = [&]() -> std::string_view {
      return buffer_begin == kNone ? std::string_view()
                                   : in_.substr(buffer_begin, static_cast<std::size_t>(p) - buffer_begin);
    };
    auto extend_buffer = [&]() {
      if (buffer_begin == kNone) buffer_begin = static_cast<std::size_t>(p);
    };
    const bool special = url_.special_;
    const bool slash_like = c == '/' || (special && c == '\\');

    switch (state) {
      case State::SchemeStart:
        if (is_alpha(c)) {
          extend_buffer();
          state = State::Scheme;
        } else {
          state = State::NoScheme;
          --p;
        }
        break;

      case State::Scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          extend_buffer();
        } else if (c == ':') {
          std::string scheme(buffer());
          for (char& ch : scheme) ch = unicode::ascii_lower_char(ch);
          set_scheme(std::move(scheme));
          buffer_begin = kNone;
          if (url_.scheme_ == "file") {
            state = State::File;
          } else if (url_.special_ && base_ != nullptr && base_->scheme_ == url_.scheme_) {
            state = State::SpecialRelativeOrAuthority;
          } else if (url_.special_) {
            state = State::SpecialAuthoritySlashes;
          } else if (at(p + 1) == '/') {
            state = State::PathOrAuthority;
            ++p;
          } else {
            url_.opaque_path_ = true;
            state = State::OpaquePath;
          }
        } else {
          buffer_begin = kNone;
          state = State::NoScheme;
          p = -1;
        }
        break;

      case State::NoScheme:
        if (base_ == nullptr || (base_->opaque_path_ && c != '#')) {
          return std::unexpected(make_error(UrlErrorKind::MissingScheme));
        } else if (base_->opaque_path_ && c == '#') {
          copy_scheme_from_base();
          url_.path_ = base_->path_;
          url_.opaque_path_ = true;
          url_.query_ = base_->query_;
          url_.fragment_.emplace();
          state = State::Fragment;
        } else if (base_->scheme_ != "file") {
          state = State::Relative;
          --p;
        } else {
          state = State::File;
          --p;
        }
        break;

      case State::SpecialRelativeOrAuthority:
        if (c == '/' && at(p + 1) == '/') {
          state = State::SpecialAuthorityIgnoreSlashes;
          ++p;
        } else {
          state = State::Relative;
          --p;
        }
        break;

      case State::PathOrAuthority:
        if (c == '/') {
          state = State::Authority;
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::Relative:
        copy_scheme_from_base();
        if (c == '/' || (url_.special_ && c == '\\')) {
          state = State::RelativeSlash;
        } else {
          copy_authority_from_base();
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_.emplace();
            state = State::Query;
          } else if (c == '#') {
            url_.fragment_.emplace();
            state = State::Fragment;
          } else if (c != kEof) {
            url_.query_.reset();
            shorten_path();
            state = State::Path;
            --p;
          }
        }
        break;

      case State::RelativeSlash:
        if (special && (c == '/' || c == '\\')) {
          state = State::SpecialAuthorityIgnoreSlashes;
        } else if (c == '/') {
          state = State::Authority;
        } else {
          copy_authority_from_base();
          state = State::Path;
          --p;
        }
        break;

      case State::SpecialAuthoritySlashes:
        state = State::SpecialAuthorityIgnoreSlashes;
        if (c == '/' && at(p + 1) == '/') {
          ++p;
        } else {
          --p;
        }
        break;

      case State::SpecialAuthorityIgnoreSlashes:
        if (c != '/' && c != '\\') {
          state = State::Authority;
          --p;
        }
        break;

      case State::Authority:
        if (c == '@') {
          std::string_view credentials = buffer();
          std::string& first = password_token_seen ? url_.password_ : url_.username_;
          if (at_sign_seen) first += "%40";
          at_sign_seen = true;
          for (std::size_t i = 0; i < credentials.size(); ++i) {
            if (credentials[i] == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode_to(password_token_seen ? url_.password_ : url_.username_, credentials.substr(i, 1),
                              EncodeSet::Userinfo);
          }
          buffer_begin = kNone;
        } else if (c == kEof || slash_like || c == '?' || c == '#') {
          std::size_t length = buffer().size();
          if (at_sign_seen && length == 0) return std::unexpected(make_error(UrlErrorKind::HostMissing));
          p -= static_cast<std::ptrdiff_t>(length) + 1;
          buffer_begin = kNone;
          state = State::Host;
        } else {
          extend_buffer();
        }
        break;

      case State::Host:
        if (c == ':' && !inside_brackets) {
          if (buffer().empty()) return std::unexpected(make_error(UrlErrorKind::HostMissing));
          auto host = parse_host(buffer(), !special);
          if (!host) return std::unexpected(std::move(host.error()));
          url_.host_ = std::move(*host);
          buffer_begin = kNone;
          state = State::Port;
        } else if (c == kEof || slash_like || c == '?' || c == '#') {
          if (special && buffer().empty()) return std::unexpected(make_error(UrlErrorKind::HostMissing));
          auto host = parse_host(buffer(), !special);
          if (!host) return std::unexpected(std::move(host.error()));
          url_.host_ = std::move(*host);
          buffer_begin = kNone;
          state = State::PathStart;
          --p;
        } else {
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          extend_buffer();
        }
        break;

      case State::Port:
        if (is_digit(c)) {
          extend_buffer();
        } else if (c == kEof || slash_like || c == '?' || c == '#') {
          std::string_view digits = buffer();
          if (!digits.empty()) {
            std::uint32_t port = 0;
            for (char d : digits) {
              port = port * 10 + static_cast<std::uint32_t>(d - '0');
              if (port > 65535) return std::unexpected(make_error(UrlErrorKind::InvalidPort));
            }
            if (default_port(url_.scheme_) == port) {
              url_.port_.reset();
            } else {
              url_.port_ = static_cast<std::uint16_t>(port);
            }
            buffer_begin = kNone;
          }
          state = State::PathStart;
          --p;
        } else {
          return std::unexpected(make_error(UrlErrorKind::InvalidPort));
        }
        break;

      case State::File:
        set_scheme("file");
        url_.host_ = EmptyHost{};
        if (c == '/' || c == '\\') {
          state = State::FileSlash;
        } else if (base_ != nullptr && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          url_.path_ = base_->path_;
          url_.query_ = base_->query_;
          if (c == '?') {
            url_.query_.emplace();
            state = State::Query;
          } else if (c == '#') {
            url_.fragment_.emplace();
            state = State::Fragment;
          } else if (c != kEof) {
            url_.query_.reset();
            if (!starts_with_windows_drive_letter(rest_from(p))) {
              shorten_path();
            } else {
              url_.path_.clear();
            }
            state = State::Path;
            --p;
          }
        } else {
          state = State::Path;
          --p;
        }
        break;

      case State::FileSlash:
        if (c == '/' || c == '\\') {
          state = State::FileHost;
        } else {
          if (base_ != nullptr && base_->scheme_ == "file") {
            url_.host_ = base_->host_;
            std::string_view base_first = first_segment(base_->path_);
            if (!starts_with_windows_drive_letter(rest_from(p)) && !base_->path_.empty() &&
                is_normalized_windows_drive_letter(base_first)) {
              url_.path_.push_back('/');
              url_.path_ += base_first;
            }
          }
          state = State::Path;
          --p;
        }
        break;

      case State::FileHost:
        if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
          std::string_view host_text = buffer();
          --p;
          if (is_windows_drive_letter(host_text)) {
            // "file://C:/" — the would-be host is the path's first segment.
            segment_begin = url_.path_.size();
            url_.path_.push_back('/');
            url_.path_ += host_text;
            state = State::Path;
          } else if (host_text.empty()) {
            url_.host_ = EmptyHost{};
            state = State::PathStart;
          } else {
            auto host = parse_host(host_text, false);
            if (!host) return std::unexpected(std::move(host.error()));
            if (auto* domain = std::get_if<DomainHost>(&*host); domain != nullptr && domain->name == "localhost") {
              *host = EmptyHost{};
            }
            url_.host_ = std::move(*host);
            state = State::PathStart;
          }
          buffer_begin = kNone;
        } else {
          extend_buffer();
        }
        break;

      case State::PathStart:
        if (special) {
          state = State::Path;
          if (c != '/' && c != '\\') --p;
        } else if (c == '?') {
          url_.query_.emplace();
          state = State::Query;
        } else if (c == '#') {
          url_.fragment_.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          state = State::Path;
          if (c != '/') --p;
        }
        break;

      case State::Path: {
        std::string& path = url_.path_;
        if (c == kEof || slash_like || c == '?' || c == '#') {
          if (segment_begin == kNone) {
            segment_begin = path.size();
            path.push_back('/');
          }
          std::string_view segment = std::string_view(path).substr(segment_begin + 1);
          if (is_double_dot_segment(segment)) {
            path.resize(segment_begin);
            shorten_path();
            if (!slash_like) path.push_back('/');
          } else if (is_single_dot_segment(segment)) {
            path.resize(segment_begin);
            if (!slash_like) path.push_back('/');
          } else if (url_.scheme_ == "file" && segment_begin == 0 && is_windows_drive_letter(segment)) {
            path[segment_begin + 2] = ':';
          }
          segment_begin = kNone;
          if (c == '?') {
            url_.query_.emplace();
            state = State::Query;
          } else if (c == '#') {
            url_.fragment_.emplace();
            state = State::Fragment;
          }
        } else {
          if (segment_begin == kNone) {
            segment_begin = path.size();
            path.push_back('/');
          }
          p = encode_run(path, p, special ? "/\\?#" : "/?#", EncodeSet::Path);
        }
        break;
      }

      case State::OpaquePath:
        if (c == '?') {
          url_.query_.emplace();
          state = State::Query;
        } else if (c == '#') {
          url_.fragment_.emplace();
          state = State::Fragment;
        } else if (c == ' ') {
          int next = at(p + 1);
          url_.path_ += (next == '?' || next == '#') ? "%20" : " ";
        } else if (c != kEof) {
          p = encode_run(url_.path_, p, "?# ", EncodeSet::C0Control);
        }
        break;

      case State::Query:
        if (c == '#') {
          url_.fragment_.emplace();
          state = State::Fragment;
        } else if (c != kEof) {
          p = encode_run(*url_.query_, p, "#", special ? EncodeSet::SpecialQuery : EncodeSet::Query);
        }
        break;

      case State::Fragment:
        if (c != kEof) {
          p = encode_run(*url_.fragment_, p, {}, EncodeSet::Fragment);
        }
        break;
    }
    if (p >= n) break;
  }
  return std::move(url_);
}

std::expected<Url, UrlError> parse(std::string_view input, const Url* base) {
  std::string scratch;
  UrlParser parser(clean_input(input, scratch), base);
  return parser.run();
}

}  // namespace korvell::platform::url
