// Shared by the JSON form tests of enrichment configuration.
#pragma once

#include "storage/json_forms/enrichment_config_json.hpp"
#include "storage/json_forms/field_type_json.hpp"

namespace korvell::storage::json_forms::testing {

// The enrichment form for the length of one test; other tests see the field
// type form without it, as before start-up.
struct InstalledEnrichmentForm {
  InstalledEnrichmentForm() { install_enrichment_config_json_form(); }
  ~InstalledEnrichmentForm() { install_enrichment_config_form({}); }
  InstalledEnrichmentForm(const InstalledEnrichmentForm&) = delete;
  InstalledEnrichmentForm& operator=(const InstalledEnrichmentForm&) = delete;
};

}  // namespace korvell::storage::json_forms::testing
