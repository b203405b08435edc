// The registrable domain of a host name by the public-suffix list: the public
// suffix plus the one label before it ("mail.example.co.uk" ->
// "example.co.uk").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvell::model {

// Trailing dots removed and ASCII lower-cased first. A name that is itself a
// public suffix, or has no label before one, gives none.
std::optional<std::string> registrable_domain(std::string_view host);

}  // namespace korvell::model
