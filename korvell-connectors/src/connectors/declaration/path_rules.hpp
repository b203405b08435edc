// The rule of request paths, shared by methods and the connection test.
#pragma once

#include <string_view>

namespace korvell::connectors {

inline constexpr std::string_view kRequestPathRule = "a path starts with `/` and has no query or fragment";

// True when the text holds "?" or "#".
bool has_query_or_fragment(std::string_view text);
// Not empty, starting with "/", without "?" or "#".
bool is_request_path(std::string_view path);

}  // namespace korvell::connectors
