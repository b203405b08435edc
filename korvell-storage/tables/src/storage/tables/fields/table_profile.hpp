// A short, bounded description of a table for agents and for matching
// enrichment inputs to columns: per field (the first 60) its type text, what
// the values look like (a semantic kind), how often a value is present, two
// masked samples and, for JSON-valued fields, up to six leaf paths. It reads
// the first 50 rows only, so its cost does not grow with the table.
//
// Masking: an e-mail-like value keeps its first character, "***@" and what
// follows the "@"; a phone keeps "***" and its last two digits; anything else
// is cut to 32 characters followed by "…".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/field_semantics/mod.hpp"
#include "storage/records/record_reading.hpp"

namespace korvell::storage {

inline constexpr std::size_t kProfileFields = 60;
inline constexpr std::uint32_t kProfileRows = 50;
inline constexpr std::size_t kProfileSamples = 2;
inline constexpr std::size_t kProfilePaths = 6;
inline constexpr std::size_t kSampleChars = 32;

struct FieldProfile {
  std::string id;
  std::string label;
  std::vector<std::string> samples;
  std::vector<std::string> paths;
  std::optional<std::string> source;  // enrichment: "provider/method -> output path"
  std::string type;
  double fill = 0;
  std::optional<model::FieldSemantic> kind;
};

struct TableProfile {
  std::string table_id;
  std::string table_name;
  std::vector<FieldProfile> fields;
  std::uint64_t record_count = 0;
  std::uint64_t more_fields = 0;
};

Result<TableProfile> profile_table(WorkspaceStore& store, std::string_view table_id);
// The display texts of the field's values, one per row that has one.
std::vector<std::string> sampled_field_texts(const std::vector<RecordRow>& rows, const FieldDef& field);
// The text, or its first n characters followed by "…".
std::string shorten_text(std::string_view text, std::size_t n);

}  // namespace korvell::storage
