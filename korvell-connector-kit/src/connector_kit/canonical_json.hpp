// The one canonical text of a JSON value, and the salted fingerprint over it
// that run planning, agent approvals and the run queue store and compare.
// Changing a rule here changes every stored fingerprint.
//
// Canonical text: compact (no white space); numbers as their kept text (1,
// 1.0 and 1e0 stay different); strings escaped as the JSON writer does
// ('"', '\' and U+0000-U+001F only; DEL, '/' and non-ASCII as UTF-8);
// arrays in order; object members sorted by the raw UTF-8 bytes of their
// keys (a prefix first), at every depth.
//
// Fingerprint: "fp_" + lowercase hex of SHA-256(text || 0x00 || salt).
#pragma once

#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace korvell::connector_kit {

inline constexpr std::string_view kFingerprintPrefix = "fp_";

// Appends the canonical text; works without recursion, so any nesting depth
// that fits in memory is written.
void canonical_json_into(const platform::json::Value& value, std::string& out);
std::string canonical_json(const platform::json::Value& value);

// 67 characters: the prefix and 64 lowercase hexadecimal digits.
std::string json_fingerprint(const platform::json::Value& value, std::string_view salt);

}  // namespace korvell::connector_kit
