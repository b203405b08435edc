// The secret of a key saved for a custom HTTP method: up to 8 authentication
// headers. Stored form, compact, names in list order:
//
//   {"<header name>":"<value>", ...}      at most 4,096 bytes; blank = no headers
//
// A value is at most 512 bytes and holds no control character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model_error.hpp"

namespace korvell::model {

inline constexpr std::size_t kMaxAuthHeaders = 8;
inline constexpr std::size_t kMaxAuthHeaderValueBytes = 512;
inline constexpr std::size_t kMaxAuthHeadersTextBytes = 4'096;

using AuthHeader = std::pair<std::string, std::string>;

// Names keep the case they were stored in. A malformed text is
// InvalidValue("provider credential"); a bad header "custom http auth header".
ModelResult<std::vector<AuthHeader>> parse_custom_auth_headers(std::string_view stored);

// A name given twice keeps its first place and takes the later value.
ModelResult<std::string> custom_auth_headers_json(const std::vector<AuthHeader>& headers);

}  // namespace korvell::model
