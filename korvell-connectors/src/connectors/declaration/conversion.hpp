// The conversion of a parsed declaration into its catalog entry: the document
// is split into the records read apart, each is read and checked, and the
// results, objects and methods are converted. The first problem ends it.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "connectors/declaration/declaration.hpp"
#include "connectors/declaration/file_records.hpp"
#include "connectors/declaration/problem.hpp"

namespace korvell::connectors {

struct Conversion {
  CatalogProvider catalog;
  std::vector<DeclaredObject> objects;
  TopFile top;  // the declaration view, read from what the key groups left
};

// REQUIRES: `document` is the top-level object of a format 2 file.
Checked<Conversion> convert_declaration(json::Object document);

// Moves the listed keys that are present out of `object`, in the order of the
// list. Each key taken out leaves its place to the member that was last at
// that moment. A value that is not an object gives an empty object.
json::Object take_keys(json::Value& object, std::span<const std::string_view> keys);

// "from 1" at "{prefix}/requests_per_minute" or "{prefix}/window_ms" for a
// count of 0. Without a request count there is no limit.
Checked<std::optional<RateLimit>> check_rate_limit(const RateFile& rate, std::string_view prefix);

}  // namespace korvell::connectors
