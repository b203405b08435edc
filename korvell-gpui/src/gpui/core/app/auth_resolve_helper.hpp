// The helper mode "--korvell-auth-resolve": reads one host name from
// standard input (letters, digits, "-" and "." only), resolves it for port
// 443 and writes one resolved address per line to standard output.
#pragma once

#include <istream>
#include <ostream>

#include "model/model_error.hpp"

namespace korvell::gpui {

inline constexpr std::string_view kResolverUnavailable = "identity resolver unavailable";

model::ModelResult<void> auth_resolve_helper(std::istream& in, std::ostream& out);

}  // namespace korvell::gpui
