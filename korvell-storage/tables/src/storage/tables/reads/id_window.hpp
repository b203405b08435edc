// The ids of the records at a run of rows of a filtered and sorted table,
// with the matching total, for paste and the table grid. Loads no values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/filter_spec.hpp"
#include "model/sort_spec.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

// Asked-for page sizes are capped here; the record reads cap again at 200
// (and read 0 as 50).
inline constexpr std::uint32_t kIdWindowMaxPageSize = 5000;

struct IdWindow {
  std::vector<std::string> record_ids;  // in row order
  std::int64_t total = 0;               // matching records
  bool has_more = false;
};

// InvalidValue "table" for an id outside 1 to 128 ASCII letters, digits and
// "_" (before any query); InvalidValue "offset" for a negative offset (after
// the count). Without conditions and sort keys the window is read by stored
// position, otherwise by rank.
Result<IdWindow> query_window_at_offset(WorkspaceStore& store, std::string_view table_id,
                                        const model::FilterGroup& filter, const std::vector<model::SortKey>& sort,
                                        std::optional<std::uint32_t> page_size, std::optional<std::int64_t> offset);

}  // namespace korvell::storage
