#include "storage/database/sqlite/median_function.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <vector>

namespace korvell::storage {

namespace {

struct MedianState {
  std::vector<double>* values;
};

std::vector<double>* state(sqlite3_context* ctx, bool create) {
  auto* slot = static_cast<MedianState*>(sqlite3_aggregate_context(ctx, create ? sizeof(MedianState) : 0));
  if (slot == nullptr) return nullptr;
  if (slot->values == nullptr && create) slot->values = new std::vector<double>();
  return slot->values;
}

void median_step(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_NULL) return;
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) {
    sqlite3_result_error(ctx, "1st argument to median() is not numeric", -1);
    return;
  }
  auto* values = state(ctx, true);
  if (values == nullptr) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  values->push_back(sqlite3_value_double(argv[0]));
}

void median_inverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
  int type = sqlite3_value_numeric_type(argv[0]);
  if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return;
  auto* values = state(ctx, false);
  if (values == nullptr) return;
  double v = sqlite3_value_double(argv[0]);
  auto it = std::find(values->begin(), values->end(), v);
  if (it != values->end()) values->erase(it);
}

void median_result(sqlite3_context* ctx, std::vector<double>* values) {
  if (values == nullptr || values->empty()) {
    sqlite3_result_null(ctx);
    return;
  }
  std::vector<double> sorted = *values;
  std::sort(sorted.begin(), sorted.end());
  std::size_t n = sorted.size();
  double m = n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
  sqlite3_result_double(ctx, m);
}

void median_value(sqlite3_context* ctx) { median_result(ctx, state(ctx, false)); }

void median_final(sqlite3_context* ctx) {
  auto* slot = static_cast<MedianState*>(sqlite3_aggregate_context(ctx, 0));
  std::vector<double>* values = slot != nullptr ? slot->values : nullptr;
  median_result(ctx, values);
  delete values;
  if (slot != nullptr) slot->values = nullptr;
}

}  // namespace

Result<void> register_median_function(sqlite3* db) {
  int rc = sqlite3_create_window_function(db, "median", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, median_step,
                                          median_final, median_value, median_inverse, nullptr);
  if (rc != SQLITE_OK) return storage_failed();
  return {};
}

}  // namespace korvell::storage
