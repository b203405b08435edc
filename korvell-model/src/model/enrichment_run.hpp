// Which rows an enrichment run takes (the first N, a numbered range counted
// from 1 with both ends included, all rows, or one record) and its options.
// Positions follow the table's row order as the record store lists it, so
// First{N} selects the same rows as Range{1, N}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvell::model {

// The variants are declared outside the mode so that their member defaults
// are usable where the mode's variant is default-constructed.
struct RunModeFirst {
  std::uint64_t count = 0;
  bool operator==(const RunModeFirst&) const = default;
};
struct RunModeRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  bool operator==(const RunModeRange&) const = default;
};
struct RunModeAll {
  bool operator==(const RunModeAll&) const = default;
};
struct RunModeRecord {
  std::string record_id;
  bool operator==(const RunModeRecord&) const = default;
};

struct EnrichmentRunMode {
  using First = RunModeFirst;
  using Range = RunModeRange;
  using All = RunModeAll;
  using Record = RunModeRecord;
  std::variant<First, Range, All, Record> kind;
  bool operator==(const EnrichmentRunMode&) const = default;
};

struct EnrichmentRunOptions {
  EnrichmentRunMode mode;
  // True: rows that already hold a result are called again.
  bool force = false;
  std::optional<std::string> predicate_id;
  // Set only by callers that run a given set of rows; replaces the mode.
  // Never part of the stored form.
  std::optional<std::vector<std::string>> record_ids;
  bool operator==(const EnrichmentRunOptions&) const = default;
};

}  // namespace korvell::model
