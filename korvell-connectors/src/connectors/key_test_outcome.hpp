// The outcome of testing a provider key with a free call (Prospeo and
// LeadMagic offer one): what the answer's status and body say of the key.
#pragma once

#include <cstdint>

#include "platform/json/value.hpp"

namespace korvell::connectors {

enum class KeyTestOutcome : std::uint8_t { Accepted, Rejected, RateLimited, Failed };

// Reads the body only for status 400 ({"error_code": "INVALID_API_KEY"}).
KeyTestOutcome key_test_outcome(std::uint16_t status, const platform::json::Value& body);

}  // namespace korvell::connectors
