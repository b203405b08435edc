#include "storage/database/commit_metadata.hpp"

#include <cstdio>
#include <cstdlib>

#include "platform/crypto/random_bytes.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::storage {

namespace json = platform::json;

namespace {

constexpr std::array<std::string_view, 15> kKindTexts = {
    "manual_edit_batch",
    "table_created",
    "table_renamed",
    "table_deleted",
    "field_added",
    "field_renamed",
    "field_deleted",
    "view_changed",
    "import_applied",
    "list_import_applied",
    "provider_results_applied",
    "sync_applied",
    "local_undo",
    "field_type_changed",
    "reverted_to_version",
};

constexpr std::array<std::string_view, 4> kTierTexts = {"primary", "minor", "machinery", "ephemeral"};

void write_string_array(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ',';
    json::write_string(out, items[i]);
  }
  out += ']';
}

void write_optional_string(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    json::write_string(out, *text);
  } else {
    out += "null";
  }
}

bool read_string_array(const json::Value* value, std::vector<std::string>& out) {
  if (value == nullptr || !value->is_array()) return false;
  for (const auto& item : value->as_array()) {
    if (!item.is_string()) return false;
    out.push_back(item.as_string());
  }
  return true;
}

bool read_optional_string(const json::Value* value, std::optional<std::string>& out) {
  if (value == nullptr || value->is_null()) return true;
  if (!value->is_string()) return false;
  out = value->as_string();
  return true;
}

bool read_counter(const json::Object& object, std::string_view name, std::uint64_t& out) {
  const json::Value* value = object.find(name);
  if (value == nullptr || !value->is_number()) return false;
  auto n = value->as_number().as_u64();
  if (!n) return false;
  out = *n;
  return true;
}

}  // namespace

std::string_view commit_kind_text(CommitKind kind) { return kKindTexts[static_cast<std::size_t>(kind)]; }

std::optional<CommitKind> parse_commit_kind_text(std::string_view text) {
  for (std::size_t i = 0; i < kKindTexts.size(); ++i) {
    if (kKindTexts[i] == text) return static_cast<CommitKind>(i);
  }
  return std::nullopt;
}

std::string commit_kind_json(CommitKind kind) { return json::quote(commit_kind_text(kind)); }

Result<CommitKind> decode_commit_kind(std::string_view kind_json) {
  auto value = json::parse(kind_json);
  if (!value || !value->is_string()) return storage_failed();
  auto kind = parse_commit_kind_text(value->as_string());
  if (!kind) return storage_failed();
  return *kind;
}

std::string json_string_array(const std::vector<std::string>& items) {
  std::string out;
  write_string_array(out, items);
  return out;
}

std::string commit_scope_json(const CommitScope& scope) {
  std::string out = "{\"table_ids\":";
  write_string_array(out, scope.table_ids);
  out += ",\"field_ids\":";
  write_string_array(out, scope.field_ids);
  out += ",\"record_sample_ids\":";
  write_string_array(out, scope.record_sample_ids);
  out += ",\"job_id\":";
  write_optional_string(out, scope.job_id);
  out += ",\"provider_id\":";
  write_optional_string(out, scope.provider_id);
  out += '}';
  return out;
}

Result<CommitScope> decode_commit_scope(std::string_view scope_json) {
  auto value = json::parse(scope_json);
  if (!value || !value->is_object()) return storage_failed();
  const auto& object = value->as_object();
  CommitScope scope;
  if (!read_string_array(object.find("table_ids"), scope.table_ids) ||
      !read_string_array(object.find("field_ids"), scope.field_ids) ||
      !read_string_array(object.find("record_sample_ids"), scope.record_sample_ids) ||
      !read_optional_string(object.find("job_id"), scope.job_id) ||
      !read_optional_string(object.find("provider_id"), scope.provider_id)) {
    return storage_failed();
  }
  return scope;
}

Result<CommitSummary> decode_commit_summary(std::string_view summary_json) {
  auto value = json::parse(summary_json);
  if (!value || !value->is_object()) return storage_failed();
  const auto& object = value->as_object();
  CommitSummary s;
  if (!read_counter(object, "rows_added", s.rows_added) || !read_counter(object, "rows_updated", s.rows_updated) ||
      !read_counter(object, "rows_deleted", s.rows_deleted) || !read_counter(object, "fields_added", s.fields_added) ||
      !read_counter(object, "fields_updated", s.fields_updated) ||
      !read_counter(object, "cells_updated", s.cells_updated) ||
      !read_counter(object, "external_calls", s.external_calls)) {
    return storage_failed();
  }
  return s;
}

std::string_view durability_tier_text(DurabilityTier tier) { return kTierTexts[static_cast<std::size_t>(tier)]; }

DurabilityTier commit_durability_tier(CommitKind kind, std::string_view message, const CommitSummary& summary) {
  switch (kind) {
    case CommitKind::ManualEditBatch:
      if (summary.rows_added != 0 || summary.rows_deleted != 0 || summary.cells_updated != 0) {
        return DurabilityTier::Primary;
      }
      if (message == "Find and replace" || message == "Change deduplication" || message == "Turn on deduplication" ||
          message == "Turn off deduplication") {
        return DurabilityTier::Primary;
      }
      return DurabilityTier::Minor;
    case CommitKind::ViewChanged:
      if (message == "Create view" || message == "Rename view" || message == "Delete view" ||
          message == "Create dashboard" || message == "Delete dashboard" || message == "Duplicate dashboard") {
        return DurabilityTier::Primary;
      }
      if (message == "Resize column" || message == "Reorder columns" || message == "Change table query" ||
          message == "Change column visibility") {
        return DurabilityTier::Ephemeral;
      }
      return DurabilityTier::Minor;
    case CommitKind::FieldRenamed:
      return DurabilityTier::Minor;
    case CommitKind::SyncApplied:
      return DurabilityTier::Machinery;
    default:
      return DurabilityTier::Primary;
  }
}

std::string derived_commit_short_id(std::string_view commit_id) {
  auto digest = platform::crypto::sha256(platform::as_bytes(commit_id));
  std::string id;
  for (std::size_t i = 0; i < kShortIdLength; ++i) id.push_back(kShortIdAlphabet[digest[i] % 32]);
  return id;
}

std::string new_commit_short_id() {
  std::array<std::uint8_t, 8> bytes{};
  if (!platform::crypto::fill_random(bytes)) {
    std::fputs("Error: secure randomness unavailable for a commit short id\n", stderr);
    std::abort();
  }
  std::string id;
  for (std::size_t i = 0; i < kShortIdLength; ++i) id.push_back(kShortIdAlphabet[bytes[i] & 0x1F]);
  return id;
}

}  // namespace korvell::storage
