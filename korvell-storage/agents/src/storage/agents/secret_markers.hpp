// A coarse test of whether a text looks as if it carries a credential. The
// agent record writers refuse such a text and the agent host replaces such a
// diagnostic line; a false alarm only costs a refused text, a miss would put
// a credential into the database, so the list is broad. Markers are matched
// as plain substrings of the text with ASCII letters lower-cased.
#pragma once

#include <array>
#include <string_view>

namespace korvell::storage {

// The prefix with which a widely used AI provider's secret API keys begin.
inline constexpr std::string_view kProviderKeyPrefix = "sk-";

inline constexpr std::array<std::string_view, 14> kSecretMarkers = {"api_key",
                                                                    "apikey",
                                                                    "secret",
                                                                    "password",
                                                                    "bearer ",
                                                                    "basic ",
                                                                    kProviderKeyPrefix,
                                                                    "auth_callback",
                                                                    "\"token\":",
                                                                    "\"access_token\":",
                                                                    "\"refresh_token\":",
                                                                    "\"id_token\":",
                                                                    "\"api_token\":",
                                                                    "\"auth_token\":"};

bool contains_secret_marker(std::string_view text);

}  // namespace korvell::storage
