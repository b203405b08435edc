// Normalising web addresses typed into Url cells, so that one address typed
// in different ways is stored once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/field_options.hpp"

namespace korvell::model {

// The registrable domain of the LinkedIn professional network's site.
inline constexpr std::string_view kLinkedinDomain = "linkedin.com";

// The normalised address, or none when the text is not an acceptable web
// address: http or https, no credentials, a domain host with a registrable
// domain, no white space. A text without "://" is read as https.
std::optional<std::string> normalize_url(std::string_view text, const UrlOptions& options);

// "linkedin.com/in/<name>" or "linkedin.com/company/<name>" (the name
// lower-cased) for a LinkedIn profile or company page path; none otherwise.
std::optional<std::string> linkedin_canonical_url(std::string_view registrable, std::string_view path);

}  // namespace korvell::model
