// Withdrawn methods: a tombstone names a method that stays declared (so what
// names it still reads) but that the provider's implementation refuses.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/problem.hpp"
#include "platform/json/value.hpp"

namespace korvell::connectors {

// The tombstone method that withdraws every method.
inline constexpr std::string_view kEveryMethod = "*";

Checked<std::vector<RemovedMethod>> read_tombstones(const std::vector<platform::json::Value>& values,
                                                    std::string_view place, const std::vector<CatalogMethod>& methods,
                                                    std::uint32_t version);

// True when a tombstone names the method, or "*".
bool method_is_removed(const std::vector<RemovedMethod>& tombstones, std::string_view method_id);

}  // namespace korvell::connectors
