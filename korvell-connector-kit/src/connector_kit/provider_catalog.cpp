#include "connector_kit/provider_catalog.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace korvell::connector_kit {

namespace {

// The built-in slot. `catalog` is published once under `install_mutex` and
// read lock-free afterwards; the hook registry is built on first use.
struct BuiltinSlot {
  std::mutex install_mutex;
  std::shared_ptr<const ConnectorCatalog> owner;
  std::atomic<const ConnectorCatalog*> catalog{nullptr};
  std::once_flag registry_once;
  HookRegistry registry;  // sorted by provider id
};

BuiltinSlot& builtin_slot() {
  static BuiltinSlot slot;
  return slot;
}

const HookRegistry& hook_registry(BuiltinSlot& slot, const ConnectorCatalog& catalog) {
  std::call_once(slot.registry_once, [&] {
    if (catalog.hook_registry_builder) slot.registry = catalog.hook_registry_builder();
    std::stable_sort(slot.registry.begin(), slot.registry.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  });
  return slot.registry;
}

}  // namespace

model::ModelResult<void> install_builtin_catalog(std::shared_ptr<const ConnectorCatalog> catalog) {
  if (!catalog) return std::unexpected(model::ModelError::invalid_value("provider pack"));
  for (const auto& provider : catalog->providers) {
    if (provider.request_timeout_ms && *provider.request_timeout_ms > kMaxProviderRequestTimeoutMs) {
      return std::unexpected(model::ModelError::invalid_value("provider request timeout"));
    }
  }
  BuiltinSlot& slot = builtin_slot();
  std::lock_guard lock(slot.install_mutex);
  if (slot.owner) {
    if (slot.owner == catalog) return {};
    return std::unexpected(model::ModelError::invalid_value("provider pack"));
  }
  slot.owner = std::move(catalog);
  slot.catalog.store(slot.owner.get(), std::memory_order_release);
  return {};
}

std::shared_ptr<const DeclaredConnector> provider_hooks_for(std::string_view provider_id) {
  BuiltinSlot& slot = builtin_slot();
  const ConnectorCatalog* catalog = slot.catalog.load(std::memory_order_acquire);
  if (catalog == nullptr) return nullptr;
  const HookRegistry& registry = hook_registry(slot, *catalog);
  auto it = std::lower_bound(registry.begin(), registry.end(), provider_id,
                             [](const auto& entry, std::string_view id) { return entry.first < id; });
  if (it == registry.end() || it->first != provider_id) return nullptr;
  return it->second;
}

}  // namespace korvell::connector_kit
