// The JSON form of an enrichment run's mode and options, as carried in the
// "scope" member of a created run's sync operation and, the mode alone, in
// the "selection_mode" of an enrichment preview claim:
//
//   mode     {"kind":"first","count":u64} | {"kind":"range","start":u64,"end":u64}
//          | {"kind":"all"} | {"kind":"record","record_id":"…"}
//   options  {"mode":<mode>,"force":bool,"predicate_id":"…"|null}
//
// Written compact in exactly this order, "predicate_id" always present. Read
// from objects only; "kind" may stand anywhere, members a variant lacks are
// skipped, a repeated member is refused. A record-id list is never written
// and never read.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "model/enrichment_run.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::storage::json_forms {

platform::json::Value run_mode_to_value(const model::EnrichmentRunMode& mode);
platform::json::Value run_options_to_value(const model::EnrichmentRunOptions& options);
std::string serialize_run_options(const model::EnrichmentRunOptions& options);

std::expected<model::EnrichmentRunMode, platform::json::Error> run_mode_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
std::expected<model::EnrichmentRunOptions, platform::json::Error> run_options_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});
// A whole text.
std::expected<model::EnrichmentRunOptions, platform::json::Error> run_options_from_json(std::string_view text);

}  // namespace korvell::storage::json_forms
