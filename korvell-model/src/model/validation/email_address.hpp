// Normalising e-mail addresses typed into Email cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvell::model {

// The address with an optional "mailto:" prefix removed, the local part
// unchanged and the domain in its lower-case ASCII (IDNA) form; none when the
// local part holds a character outside the allowed set or the domain is not
// a dotted host name of valid labels.
std::optional<std::string> check_email(std::string_view text);

}  // namespace korvell::model
