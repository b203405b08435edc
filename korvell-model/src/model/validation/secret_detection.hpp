// Recognising values that look like credentials, so that constants of a
// custom HTTP request can never carry a key: a member named like a key or
// password, or a text holding an HTTP authorization scheme word or a
// well-known API key prefix. Keys belong in a saved key, never in a binding.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::model {

// The prefixes with which a widely used payment service begins its secret
// keys, publishable keys and webhook signing secrets. A setting: callers may
// pass their own list.
inline constexpr std::array<std::string_view, 3> kPaymentKeyPrefixes = {"sk_", "pk_", "whsec_"};

// ASCII letters and digits of the name, lower-cased, equal to one of the
// known credential words ("apikey", "xapikey", "authorization", ...).
bool is_secret_key_name(std::string_view name);

// Depth-first: a member whose name is a secret name, or a string holding
// (anywhere, ASCII case ignored) "bearer ", "basic " or one of the prefixes.
bool json_contains_secret(const platform::json::Value& value,
                          std::span<const std::string_view> key_prefixes = kPaymentKeyPrefixes);

}  // namespace korvell::model
