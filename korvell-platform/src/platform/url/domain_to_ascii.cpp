// Domain to ASCII on ICU's UTS #46 implementation.
#include <unicode/uidna.h>

#include <array>
#include <memory>

#include "platform/unicode/ascii_case.hpp"
#include "platform/url/host.hpp"

namespace korvell::platform::url {
namespace {

// ICU always reports hyphen and length findings; URLs turn those checks off,
// so these bits do not count as failures unless the caller is strict.
constexpr std::uint32_t kHyphenErrors =
    UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
constexpr std::uint32_t kLengthErrors =
    UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};
using IdnaHandle = std::unique_ptr<UIDNA, IdnaCloser>;

IdnaHandle open_idna(bool std3_rules) {
  uint32_t options =
      UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
  if (std3_rules) options |= UIDNA_USE_STD3_RULES;
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(options, &status);
  if (U_FAILURE(status)) return nullptr;
  return IdnaHandle(idna);
}

// The ICU objects are immutable once opened and safe to share between threads.
const UIDNA* idna_for(bool be_strict) {
  static const IdnaHandle lenient = open_idna(false);
  static const IdnaHandle strict = open_idna(true);
  return be_strict ? strict.get() : lenient.get();
}

// For ASCII text with no "xn--" label, UTS #46 without STD3 rules only lower-cases.
bool ascii_lowering_suffices(std::string_view domain) {
  std::size_t label_start = 0;
  for (std::size_t i = 0; i < domain.size(); ++i) {
    if (static_cast<unsigned char>(domain[i]) >= 0x80) return false;
    if (i == label_start && domain.size() - i >= 4 && unicode::ascii_lower_char(domain[i]) == 'x' &&
        unicode::ascii_lower_char(domain[i + 1]) == 'n' && domain[i + 2] == '-' && domain[i + 3] == '-') {
      return false;
    }
    if (domain[i] == '.') label_start = i + 1;
  }
  return true;
}

std::expected<std::string, UrlError> run_icu(std::string_view domain, bool be_strict) {
  const UIDNA* idna = idna_for(be_strict);
  if (idna == nullptr || domain.size() > static_cast<std::size_t>(INT32_MAX / 4)) {
    return std::unexpected(make_error(UrlErrorKind::InvalidDomain));
  }
  std::string out(domain.size() < 64 ? 128 : domain.size() * 2, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                            static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::unexpected(make_error(UrlErrorKind::InvalidDomain));
    std::uint32_t ignored = kHyphenErrors | (be_strict ? 0u : kLengthErrors);
    if ((info.errors & ~ignored) != 0) return std::unexpected(make_error(UrlErrorKind::InvalidDomain));
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::unexpected(make_error(UrlErrorKind::InvalidDomain));
}

}  // namespace

std::expected<std::string, UrlError> domain_to_ascii(std::string_view domain, bool be_strict) {
  std::string result;
  if (!be_strict && ascii_lowering_suffices(domain)) {
    result = unicode::ascii_lower(domain);
  } else {
    auto converted = run_icu(domain, be_strict);
    if (!converted) return converted;
    result = std::move(*converted);
  }
  if (result.empty()) return std::unexpected(make_error(UrlErrorKind::InvalidDomain));
  for (char c : result) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(make_error(UrlErrorKind::InvalidDomain));
    }
  }
  return result;
}

}  // namespace korvell::platform::url
