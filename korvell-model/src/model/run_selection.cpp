#include "model/run_selection.hpp"

#include <set>

#include "model/identifier.hpp"
#include "platform/json/write.hpp"

namespace korvell::model {

namespace {

ModelError invalid(std::string_view subject) { return ModelError::invalid_value(std::string(subject)); }

ModelResult<void> check_mode(const EnrichmentRunMode& mode) {
  if (const auto* first = std::get_if<EnrichmentRunMode::First>(&mode.kind)) {
    if (first->count == 0) return std::unexpected(invalid("enrichment run range"));
  } else if (const auto* range = std::get_if<EnrichmentRunMode::Range>(&mode.kind)) {
    if (range->start == 0 || range->end < range->start || range->end > kMaxRunRangeEnd) {
      return std::unexpected(invalid("enrichment run range"));
    }
  } else if (const auto* record = std::get_if<EnrichmentRunMode::Record>(&mode.kind)) {
    if (!is_valid_identifier(record->record_id)) return std::unexpected(invalid("record"));
  }
  return {};
}

}  // namespace

ModelResult<void> validate_run_selection(const EnrichmentRunOptions& options) {
  if (auto ok = check_mode(options.mode); !ok) return ok;
  if (options.predicate_id) return std::unexpected(invalid("enrichment run predicate"));
  if (options.record_ids) {
    const auto& ids = *options.record_ids;
    if (!std::holds_alternative<EnrichmentRunMode::All>(options.mode.kind) || ids.empty() ||
        ids.size() > kMaxRunRecordIds) {
      return std::unexpected(invalid("enrichment run records"));
    }
    std::set<std::string_view> seen;
    for (const auto& id : ids) {
      if (!is_valid_identifier(id) || !seen.insert(id).second)
        return std::unexpected(invalid("enrichment run records"));
    }
  }
  return {};
}

std::string enrichment_fingerprint_json(std::string_view provider_id, std::string_view record_id,
                                        std::string_view input_hash, std::string_view config_hash) {
  namespace json = platform::json;
  std::string out = "{\"provider_id\":";
  json::write_string(out, provider_id);
  out += ",\"record_id\":";
  json::write_string(out, record_id);
  out += ",\"input_hash\":";
  json::write_string(out, input_hash);
  out += ",\"config_hash\":";
  json::write_string(out, config_hash);
  out += '}';
  return out;
}

std::optional<std::string> run_credential_id(const EnrichmentConfig& config,
                                             const std::optional<std::string>& caller_credential_id) {
  if (caller_credential_id) return caller_credential_id;
  if (config.credential_id) return config.credential_id;
  if (config.custom_http && config.custom_http->credential_id) return config.custom_http->credential_id;
  return std::nullopt;
}

}  // namespace korvell::model
