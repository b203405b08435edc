#include "storage/database/running_runs.hpp"

#include <mutex>
#include <set>

namespace korvell::storage {

namespace {

struct Registry {
  std::mutex mutex;
  std::set<std::string, std::less<>> runs;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

bool register_running_run(std::string_view run_id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.runs.emplace(run_id).second;
}

void release_running_run(std::string_view run_id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  if (auto it = r.runs.find(run_id); it != r.runs.end()) r.runs.erase(it);
}

bool is_running_run(std::string_view run_id) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.runs.contains(run_id);
}

}  // namespace korvell::storage
