#include "connectors/declaration/tombstones.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "connectors/declaration/file_records.hpp"
#include "platform/unicode/trim.hpp"

namespace korvell::connectors {

namespace {

bool declares(const std::vector<CatalogMethod>& methods, std::string_view id) {
  return std::any_of(methods.begin(), methods.end(), [&](const CatalogMethod& m) { return m.id == id; });
}

}  // namespace

Checked<std::vector<RemovedMethod>> read_tombstones(const std::vector<platform::json::Value>& values,
                                                    std::string_view place, const std::vector<CatalogMethod>& methods,
                                                    std::uint32_t version) {
  std::vector<RemovedMethod> out;
  out.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string p = child_pointer(place, i);
    auto read = read_tombstone_file(values[i], kDocument);
    if (!read) return std::unexpected(reader_problem(p, read.error()));
    if (read->method != kEveryMethod && !declares(methods, read->method)) {
      return std::unexpected(problem_at(
          child_pointer(p, "method"),
          fmt::format("`{}`: a removed method stays in the catalog, so what names it still reads", read->method)));
    }
    if (read->removed_in < 1 || read->removed_in > version) {
      return std::unexpected(problem_at(child_pointer(p, "removed_in"),
                                        fmt::format("a version from 1 to this file's version ({})", version)));
    }
    if (platform::unicode::trim(read->reason).empty()) {
      return std::unexpected(problem_at(child_pointer(p, "reason"), "say why it was removed"));
    }
    if (read->replacement && (!declares(methods, *read->replacement) || *read->replacement == read->method)) {
      return std::unexpected(problem_at(child_pointer(p, "replacement"),
                                        fmt::format("`{}` is not another method of this catalog", *read->replacement)));
    }
    out.push_back(RemovedMethod{std::move(read->method), std::move(read->reason), std::move(read->replacement),
                                read->removed_in});
  }
  return out;
}

bool method_is_removed(const std::vector<RemovedMethod>& tombstones, std::string_view method_id) {
  return std::any_of(tombstones.begin(), tombstones.end(),
                     [&](const RemovedMethod& t) { return t.method == method_id || t.method == kEveryMethod; });
}

}  // namespace korvell::connectors
