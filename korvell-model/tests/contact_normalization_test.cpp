#include <gtest/gtest.h>

#include "model/validation/email_address.hpp"
#include "model/validation/phone_text.hpp"
#include "model/validation/registrable_domain.hpp"
#include "model/validation/url_normalization.hpp"

namespace korvell::model {
namespace {

UrlOptions with(void (*set)(UrlOptions&)) {
  UrlOptions o;
  set(o);
  return o;
}

TEST(NormalizeUrl, Cases) {
  const UrlOptions none;
  const UrlOptions add_scheme = with([](UrlOptions& o) { o.add_scheme = true; });
  const UrlOptions www_slash = with([](UrlOptions& o) {
    o.strip_www = true;
    o.strip_trailing_slash = true;
  });
  const UrlOptions strip_query = with([](UrlOptions& o) { o.strip_query = true; });
  const UrlOptions strip_scheme = with([](UrlOptions& o) { o.strip_scheme = true; });
  const UrlOptions linkedin = with([](UrlOptions& o) { o.linkedin_canonical = true; });
  const UrlOptions domain_only = with([](UrlOptions& o) { o.domain_only = true; });
  struct Case {
    std::string text;
    UrlOptions options;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"example.com", none, "example.com"},
      {"  example.com  ", none, "example.com"},
      {"example.com", add_scheme, "https://example.com"},
      {"http://example.com/", none, "http://example.com/"},
      {"http://example.com", none, "http://example.com"},
      {"example.com/", none, "example.com/"},
      {"example.com/?", none, "example.com/?"},
      {"Example.COM/Path/To", none, "example.com/Path/To"},
      {"https://www.example.com/a/", www_slash, "https://example.com/a"},
      {"https://www.example.com//", www_slash, "https://example.com"},
      {"www.co.uk", www_slash, "www.co.uk"},  // what remains would be a bare suffix
      {"https://example.com:443/x", none, "https://example.com/x"},
      {"https://example.com:8443/x", none, "https://example.com:8443/x"},
      {"example.com/p?q=1#frag", none, "example.com/p?q=1#frag"},
      {"example.com/p?q=1#frag", strip_query, "example.com/p"},
      {"https://example.com/p", strip_scheme, "example.com/p"},
      {"https://example.com/p", with([](UrlOptions& o) {
         o.strip_scheme = true;
         o.add_scheme = true;
       }),
       "example.com/p"},
      {"https://www.linkedin.com/in/John-Doe/?trk=abc", linkedin, "linkedin.com/in/john-doe"},
      {"linkedin.com/company/Acme/jobs", linkedin, "linkedin.com/company/acme"},
      {"https://linkedin.com/IN/John", linkedin, "https://linkedin.com/IN/John"},
      {"https://linkedin.com/pub/John", linkedin, "https://linkedin.com/pub/John"},
      {"https://linkedin.com/in", linkedin, "https://linkedin.com/in"},
      {"https://mail.example.co.uk/x", domain_only, "example.co.uk"},
      {"a.b.example.com", domain_only, "example.com"},
      {"b\xC3\xBC"
       "cher.de",
       none, "xn--bcher-kva.de"},
      {"localhost", none, std::nullopt},
      {"192.168.0.1", none, std::nullopt},
      {"http://[::1]/", none, std::nullopt},
      {"co.uk", none, std::nullopt},
      {"ftp://example.com", none, std::nullopt},
      {"https://user@example.com", none, std::nullopt},
      {"https://user:pw@example.com", none, std::nullopt},
      {"example .com", none, std::nullopt},
      {"example.com/a\xE3\x80\x80"
       "b",
       none, std::nullopt},  // ideographic space
      {"", none, std::nullopt},
      {"https://", none, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_url(c.text, c.options), c.expected) << c.text;
}

TEST(RegistrableDomain, PublicSuffixRules) {
  EXPECT_EQ(registrable_domain("mail.Example.co.uk."), "example.co.uk");
  EXPECT_EQ(registrable_domain("example.com"), "example.com");
  EXPECT_EQ(registrable_domain("co.uk"), std::nullopt);
  EXPECT_EQ(registrable_domain("com"), std::nullopt);
  EXPECT_EQ(registrable_domain(""), std::nullopt);
  EXPECT_EQ(registrable_domain("..."), std::nullopt);
}

TEST(CheckEmail, Cases) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"Jane.Doe@Example.COM", "Jane.Doe@example.com"},
      {" MAILTO:Jane@Example.com ", "Jane@example.com"},
      {"a+b!#$%&'*/=?^_`{|}~-@x.io", "a+b!#$%&'*/=?^_`{|}~-@x.io"},
      {"j@b\xC3\xBC"
       "cher.de",
       "j@xn--bcher-kva.de"},
      {"j@-x.com", std::nullopt},
      {"j@x-.com", std::nullopt},
      {"j@localhost", std::nullopt},
      {"a@b@c.com", std::nullopt},
      {"a b@c.com", std::nullopt},
      {"@c.com", std::nullopt},
      {"abc.com", std::nullopt},
      {"a@c..com", std::nullopt},
      {"a@.c.com", std::nullopt},
      {"a@c.com.", std::nullopt},
      {"a@c_d.com", std::nullopt},
      {"a@" + std::string(64, 'x') + ".com", std::nullopt},
      {"a@" + std::string(63, 'x') + ".com", "a@" + std::string(63, 'x') + ".com"},
      {"\xC3\xA9@c.com", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(check_email(c.text), c.expected) << c.text;
}

TEST(ExpandScientificDigits, Cases) {
  struct Case {
    std::string text;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"1.23E+10", "12300000000"},
      {"1.5E+3", "1500"},
      {"4.4e1", "44"},
      {"2.5e0", "3"},  // half away from zero
      {"-0e1", "0"},
      {"1e30", "18446744073709551615"},
      {"-1E3", std::nullopt},
      {"12345", std::nullopt},
      {"1e", std::nullopt},
      {"phone 1e3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(expand_scientific_digits(c.text), c.expected) << c.text;
}

TEST(TidyPhoneText, Cases) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"555\xE2\x80\x93"
       "1234",
       "555-1234"},  // en dash
      {"555\xE2\x88\x92"
       "1234",
       "555-1234"},  // minus sign
      {"+1  555   1234", "+1 555 1234"},
      {"( 555 ) 1234", "(555) 1234"},
      {"555\xC2\xA0"
       "1234",
       "555 1234"},
      {"555\t\t1234", "555 1234"},
      {"+44 (0) 20", "+44 (0) 20"},
  };
  for (const auto& c : cases) EXPECT_EQ(tidy_phone_text(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace korvell::model
