// A table's deduplication settings: whether incoming rows are matched
// against the stored rows, the match keys tried in order (each tier a list of
// keys), and which row survives a match. Stored as JSON text in the table's
// dedupe record and carried by the table's sync operation, with the members
// in this order: {"enabled":…,"tiers":[[…],…],"keep_newest":…}.
#pragma once

#include <string>
#include <vector>

namespace korvell::model {

struct TableDedupe {
  bool enabled = false;
  std::vector<std::vector<std::string>> tiers;
  // true: on a match the stored row is deleted and the incoming one kept;
  // false: the incoming duplicate is dropped.
  bool keep_newest = false;
  bool operator==(const TableDedupe&) const = default;
};

}  // namespace korvell::model
