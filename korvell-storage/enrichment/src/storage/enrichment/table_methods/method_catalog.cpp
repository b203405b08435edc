#include "storage/enrichment/table_methods/method_catalog.hpp"

#include <mutex>

namespace korvell::storage {
namespace {

std::vector<CatalogMethod> built_in_methods() {
  std::string provider(kTableMethodProviderId);
  return {
      {provider,
       std::string(kSendRowMethodId),
       "Send row to table",
       "Rows sent: {/sent}",
       {"/"},
       {"target_table", "mapping"},
       {"overwrite", "match_field"},
       {}},
      {provider,
       std::string(kSendListMethodId),
       "Send list to table",
       "Rows sent: {/sent}",
       {"/"},
       {"target_table", "mapping", "list"},
       {"item_key", "overwrite"},
       {}},
      {provider,
       std::string(kFindRowsMethodId),
       "Find rows in table",
       "Found {/count}",
       {"/"},
       {"value", "target_table", "target_field"},
       {"return_fields", "limit"},
       {}},
  };
}

struct Registry {
  std::mutex mutex;
  std::vector<CatalogMethod> methods = built_in_methods();
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void register_catalog_methods(std::vector<CatalogMethod> methods) {
  auto& r = registry();
  std::lock_guard guard(r.mutex);
  for (auto& method : methods) {
    bool replaced = false;
    for (auto& existing : r.methods) {
      if (existing.provider_id == method.provider_id && existing.method_id == method.method_id) {
        existing = method;
        replaced = true;
      }
    }
    if (!replaced) r.methods.push_back(std::move(method));
  }
}

std::optional<CatalogMethod> find_catalog_method(std::string_view provider_id, std::string_view method_id) {
  auto& r = registry();
  std::lock_guard guard(r.mutex);
  for (const auto& method : r.methods) {
    if (method.provider_id == provider_id && method.method_id == method_id) return method;
  }
  return std::nullopt;
}

bool is_table_method(std::string_view provider_id, std::string_view method_id) {
  return provider_id == kTableMethodProviderId &&
         (method_id == kSendRowMethodId || method_id == kSendListMethodId || method_id == kFindRowsMethodId);
}

bool catalog_method_listed(std::string_view provider_id, std::string_view method_id) {
  return find_catalog_method(provider_id, method_id).has_value();
}

std::optional<MethodInputSignature> method_input_signature(std::string_view provider_id, std::string_view method_id) {
  auto method = find_catalog_method(provider_id, method_id);
  if (!method) return std::nullopt;
  return MethodInputSignature{method->required_inputs, method->optional_inputs, method->required_any_of};
}

MethodAnswerClass classify_method_answer(const CatalogMethod& method, int http_status,
                                         const platform::json::Value& answer) {
  if (http_status < 200 || http_status > 299) return {"error", nullptr};
  if (method.provider_id != kTableMethodProviderId) return {"unknown", nullptr};
  if (method.method_id == kFindRowsMethodId) {
    const auto* found = answer.get("found");
    const auto* count = answer.get("count");
    bool hit = found && found->is_bool() && found->as_bool();
    return {hit ? "found" : "not_found", count ? *count : platform::json::Value(0)};
  }
  const auto* status = answer.get("status");
  const auto* sent = answer.get("sent");
  std::string outcome = "already_exists";
  if (status && status->is_string() && status->as_string() == "created") outcome = "created";
  if (status && status->is_string() && status->as_string() == "updated") outcome = "updated";
  return {outcome, sent ? *sent : platform::json::Value(0)};
}

platform::json::Value attach_result_markers(platform::json::Value answer, const MethodAnswerClass& classified) {
  if (!answer.is_object()) return answer;
  answer.as_object().set("_korvell_outcome", classified.outcome);
  answer.as_object().set("_korvell_result", classified.result);
  return answer;
}

}  // namespace korvell::storage
