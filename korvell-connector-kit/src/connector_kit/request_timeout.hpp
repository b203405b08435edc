// The longest time-out of one provider request, in milliseconds: a declared
// provider may not ask for more, and a request's own time-out is capped here.
#pragma once

#include <cstdint>

namespace korvell::connector_kit {

inline constexpr std::uint64_t kMaxProviderRequestTimeoutMs = 300'000;

}  // namespace korvell::connector_kit
