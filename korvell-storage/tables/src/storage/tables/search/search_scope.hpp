// The full-text index of cell values, one per workspace database.
//
// Layout (created by the schema migrations):
//   local_search_field_slots (table_id, field_id, slot 0..1023, path)
//       one slot per indexed field of a table; path = $."<field id>"
//   local_search_write_owner (id = 1)
//       the write-owner marker; record fields may change only while it holds
//       its one row (triggers on local_record_data refuse every other write)
//   local_search_cells_fts (v), contentless FTS5, trigram tokenizer
//       one entry per indexed cell
//   local_search_cells_vocab: fts5vocab 'row' over the index (term, doc, cnt)
//   local_search_uncapped (id), local_search_unskipped (id)
//       cells whose entry was written under older rules (whole text; capped
//       text of a large JSON value), so that it can still be deleted exactly
//
// Cell id: (rowid of the record's local_record_data row) * kSlotsPerRecord + slot.
//
// Indexed text of a cell (the same for adding and deleting, since a
// contentless index deletes an entry only when given its exact text):
//   t = CAST(fields ->> path AS TEXT); NULL: no entry
//   id in local_search_uncapped: t whole
//   id in local_search_unskipped: the first 2048 characters of t
//   t over 512 bytes, starting with '{' or '[' and valid JSON: no entry
//   otherwise the first 2048 characters of t
// followed by two U+001F, so that every one- or two-character substring of
// the text begins some indexed trigram.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace korvell::storage::search {

inline constexpr std::int64_t kSlotsPerRecord = 1024;
inline constexpr std::size_t kIndexedTextChars = 2048;
inline constexpr std::size_t kLargeJsonBytes = 512;

// The SQL that packs a cell id from its record data rowid and field slot, and
// that takes each back out of a cell id.
std::string cell_id_sql(std::string_view data_rowid, std::string_view slot);
std::string cell_data_rowid_sql(std::string_view cell_id);
std::string cell_slot_sql(std::string_view cell_id);

// The cells one write touches.
struct SearchScope {
  // JSON array of [record id, text of an object whose keys are field ids].
  struct Cells {
    std::string json;
  };
  // JSON array of record ids: every field present in each record.
  struct Records {
    std::string json;
  };
  // One field in every record of a table.
  struct Column {
    std::string table_id;
    std::string field_id;
  };
  std::variant<Cells, Records, Column> form;
};

// The scope of one cell: [[record id, "{\"field id\":null}"]].
SearchScope one_cell_scope(std::string_view record_id, std::string_view field_id);
// The listed fields of each listed record.
SearchScope cells_scope(const std::vector<std::pair<std::string, std::vector<std::string>>>& cells);
SearchScope records_scope(const std::vector<std::string>& record_ids);
SearchScope column_scope(std::string_view table_id, std::string_view field_id);

}  // namespace korvell::storage::search
