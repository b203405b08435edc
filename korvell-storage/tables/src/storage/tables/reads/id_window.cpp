#include "storage/tables/reads/id_window.hpp"

#include <algorithm>

#include "model/filter_spec.hpp"
#include "storage/database/ids.hpp"
#include "storage/tables/reads/filtered_count.hpp"
#include "storage/tables/reads/record_query.hpp"
#include "storage/tables/reads/record_window.hpp"

namespace korvell::storage {

Result<IdWindow> query_window_at_offset(WorkspaceStore& store, std::string_view table_id,
                                        const model::FilterGroup& filter, const std::vector<model::SortKey>& sort,
                                        std::optional<std::uint32_t> page_size, std::optional<std::int64_t> offset) {
  if (auto ok = require_identifier(table_id, "table"); !ok) return std::unexpected(ok.error());
  const std::uint32_t size = std::min(page_size.value_or(kIdWindowMaxPageSize), kIdWindowMaxPageSize);
  const std::int64_t from = offset.value_or(0);
  auto total = count_filtered_records(store, table_id, filter, std::nullopt);
  if (!total) return std::unexpected(total.error());
  if (from < 0) return invalid_value("offset");

  const bool plain = model::filter_is_empty(filter) && sort.empty();
  const std::optional<std::vector<std::string>> no_fields = std::vector<std::string>{};
  const RecordPage at{RecordPage::At{from}};
  auto read = plain ? read_records_window(store, table_id, size, at, no_fields, std::nullopt)
                    : query_table_records(store, table_id, model::FilterSpec{filter}, model::SortSpec{sort}, size, at,
                                          no_fields, std::nullopt);
  if (!read) return std::unexpected(read.error());
  IdWindow window;
  window.record_ids.reserve(read->records.size());
  for (const auto& r : read->records) window.record_ids.push_back(r.record.id);
  window.total = *total;
  window.has_more = from + static_cast<std::int64_t>(window.record_ids.size()) < *total;
  return window;
}

}  // namespace korvell::storage
