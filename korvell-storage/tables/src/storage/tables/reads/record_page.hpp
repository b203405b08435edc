// Pages of records as every record read hands them out: the page selector,
// the page, and the effective page size (0 means 50, above 200 reads as 200).
// Reads in stored order number records by their stored position; filtered
// and sorted reads by their place in the query.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "storage/records/record_reading.hpp"

namespace korvell::storage {

inline constexpr std::uint32_t kDefaultPageLimit = 50;
inline constexpr std::uint32_t kMaxPageLimit = 200;

struct RecordPage {
  struct First {};
  struct After {
    std::string cursor;
  };
  struct Before {
    std::string cursor;
  };
  struct At {
    std::int64_t position = 0;
  };
  std::variant<First, After, Before, At> page;
};

struct QueryRecord {
  std::int64_t position = 0;
  RecordRow record;
  bool operator==(const QueryRecord&) const = default;
};

struct RecordQueryResult {
  std::vector<QueryRecord> records;
  std::optional<std::string> previous_cursor;
  std::optional<std::string> next_cursor;
  std::uint32_t limit = kDefaultPageLimit;
  std::int64_t start_position = 0;
  std::int64_t end_position = 0;
  bool has_previous = false;
  bool has_next = false;
};

inline std::uint32_t effective_page_limit(std::uint32_t limit) {
  if (limit == 0) return kDefaultPageLimit;
  return limit > kMaxPageLimit ? kMaxPageLimit : limit;
}

}  // namespace korvell::storage
