// The duplicate check of a batch of incoming rows against the stored rows and
// against one another. Keeping the oldest, a row that duplicates an earlier
// (stored or kept) row is dropped; keeping the newest, the row goes in, the
// stored rows it duplicates are replaced and an earlier row of the batch it
// duplicates is dropped. Nothing is merged.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace korvell::formula {

// What a row duplicates: a stored record's id, or another incoming row's position.
struct StoredDuplicate {
  std::string id;
  bool operator==(const StoredDuplicate&) const = default;
};
struct IncomingDuplicate {
  std::size_t position = 0;
  bool operator==(const IncomingDuplicate&) const = default;
};
using DuplicateTarget = std::variant<StoredDuplicate, IncomingDuplicate>;

struct IncomingDedupePlan {
  std::vector<std::size_t> rows_to_drop;        // ascending, each once
  std::vector<std::string> records_to_replace;  // each once, in the order first met
  std::map<std::size_t, DuplicateTarget> duplicate_of;
  bool operator==(const IncomingDedupePlan&) const = default;
};

// `stored_matches`: dedupe key to the ids of stored records carrying it, each
// list in ascending id order. `row_keys`: each incoming row's dedupe keys in
// tier order.
IncomingDedupePlan plan_incoming_duplicates(
    const std::map<std::string, std::vector<std::string>, std::less<>>& stored_matches,
    std::span<const std::vector<std::string>> row_keys, bool keep_newest);

}  // namespace korvell::formula
