#include "connectors/declaration/page_object_checks.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "connectors/declaration/input_checks.hpp"
#include "connectors/declaration/output_checks.hpp"

namespace korvell::connectors {

namespace {

bool holds(const QueryInputs& pairs, std::string_view method, std::string_view input) {
  return std::any_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == method && p.second == input; });
}

}  // namespace

Checked<std::optional<DeclaredPages>> check_pages(const std::optional<json::Value>& pages,
                                                  const std::vector<CatalogMethod>& methods) {
  const bool present = pages && !pages->is_null();
  auto pager = std::find_if(methods.begin(), methods.end(),
                            [](const CatalogMethod& m) { return m.pagination != Pagination::None; });
  if (pager == methods.end()) {
    if (present) return std::unexpected(problem_at("/pages", "no catalog method paginates"));
    return std::optional<DeclaredPages>();
  }
  if (!present) return std::unexpected(problem_at("/pages", fmt::format("required: `{}` paginates", pager->id)));
  auto read = read_pages_file(*pages, kDocument);
  if (!read) return std::unexpected(reader_problem("/pages", read.error()));
  if (read->items.empty()) return std::unexpected(problem_at("/pages/items", "at least one pointer"));
  auto items = json_pointer_list(std::move(read->items), "/pages/items");
  if (!items) return std::unexpected(std::move(items.error()));
  auto cursor_pager = std::find_if(methods.begin(), methods.end(),
                                   [](const CatalogMethod& m) { return m.pagination == Pagination::Cursor; });
  if (cursor_pager != methods.end() && !read->cursor) {
    return std::unexpected(
        problem_at("/pages/cursor", fmt::format("required: `{}` pages by cursor", cursor_pager->id)));
  }
  DeclaredPages out{std::move(*items), std::nullopt};
  if (read->cursor) {
    auto cursor = json_pointer(std::move(*read->cursor), "/pages/cursor");
    if (!cursor) return std::unexpected(std::move(cursor.error()));
    out.cursor = std::move(*cursor);
  }
  return std::optional<DeclaredPages>(std::move(out));
}

Checked<DeclaredObject> check_object(ObjectFile object, std::string_view place, std::string_view provider,
                                     const std::vector<CatalogMethod>& methods, const QueryInputs& query_inputs,
                                     const QueryInputs& number_query_inputs) {
  const std::string o(place);
  auto read_method = std::find_if(methods.begin(), methods.end(), [&](const CatalogMethod& m) {
    return m.id == object.read && m.verb == HttpVerb::Get;
  });
  if (read_method == methods.end()) {
    return std::unexpected(
        problem_at(child_pointer(o, "read"), fmt::format("`{}` is not a GET method of this file", object.read)));
  }
  const CatalogMethod& m = *read_method;

  std::vector<std::pair<std::string, std::string_view>> named;  // (relative place, input)
  if (object.page_size) named.emplace_back("page_size/input", object.page_size->input);
  if (object.cursor) named.emplace_back("cursor/input", object.cursor->input);
  if (object.page) named.emplace_back("page/input", object.page->input);
  for (std::size_t i = 0; i < object.params.size(); ++i) {
    named.emplace_back(fmt::format("params/{}/input", i), object.params[i].first);
  }
  for (std::size_t i = 0; i < object.fixed.size(); ++i) {
    named.emplace_back(fmt::format("fixed/{}/input", i), object.fixed[i].first);
  }
  for (const auto& [relative, input] : named) {
    const bool declared =
        holds(query_inputs, m.id, input) ||
        std::any_of(m.inputs.begin(), m.inputs.end(), [&](const CatalogInput& in) { return in.key == input; });
    if (!declared) {
      return std::unexpected(
          problem_at(child_pointer(o, relative), fmt::format("`{}` is not an input of `{}`", input, m.id)));
    }
  }
  if (object.page && !holds(number_query_inputs, m.id, object.page->input)) {
    return std::unexpected(
        problem_at(child_pointer(o, "page/input"),
                   fmt::format("`{}` is not a query field of `{}` that carries a number", object.page->input, m.id)));
  }

  DeclaredObject out;
  out.provider = std::string(provider);
  out.name = std::move(object.name);
  out.read = std::move(object.read);
  auto items = json_pointer(std::move(object.items), child_pointer(o, "items"));
  if (!items) return std::unexpected(std::move(items.error()));
  out.items = std::move(*items);
  auto label = json_pointer(std::move(object.label), child_pointer(o, "label"));
  if (!label) return std::unexpected(std::move(label.error()));
  out.label = std::move(*label);
  out.id = "/id";
  if (object.id) {
    auto id = json_pointer(std::move(*object.id), child_pointer(o, "id"));
    if (!id) return std::unexpected(std::move(id.error()));
    out.id = std::move(*id);
  }
  if (object.page) {
    if (object.page->size == 0 || object.cursor) {
      return std::unexpected(
          problem_at(child_pointer(o, "page"), "a page of at least one item, and no cursor beside it"));
    }
    auto current = json_pointer(std::move(object.page->current), child_pointer(o, "page/current"));
    if (!current) return std::unexpected(std::move(current.error()));
    object.page->current = std::move(*current);
  }
  if (object.cursor) {
    auto next = json_pointer(std::move(object.cursor->next), child_pointer(o, "cursor/next"));
    if (!next) return std::unexpected(std::move(next.error()));
    object.cursor->next = std::move(*next);
  }
  out.page_size = std::move(object.page_size);
  out.cursor = std::move(object.cursor);
  out.page = std::move(object.page);
  out.params = std::move(object.params);
  out.fixed = std::move(object.fixed);
  out.property = object.property;
  return out;
}

}  // namespace korvell::connectors
