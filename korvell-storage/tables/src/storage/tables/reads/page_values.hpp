// The values of a page of records, read by the statement that reads the page
// or by one cached statement of their own whose text depends only on the
// fields read (the page's record ids go in as one JSON array).
//
// Up to 32 fields are read one by one, each as the JSON text of its member
// (->). A plain member becomes its cell by the record reader's rules for the
// field's type without a JSON reader: a string without escapes for a
// text-like or select field, a finite number, an integer number of
// milliseconds for a date, true or false. Every other member (strings with
// escapes, and all members of JSON, multi-select, formula and enrichment
// fields) is typed by the record reader itself. Beyond 32 chosen fields one
// multi-path extraction, and beyond 32 fields of the table the whole
// document, keeps the column count fixed.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "storage/database/workspace_store.hpp"
#include "storage/records/record_reading.hpp"
#include "storage/records/table_schema.hpp"

namespace korvell::storage {

inline constexpr std::size_t kNarrowFieldLimit = 32;

using FieldDefsById = std::map<std::string, FieldDef, std::less<>>;

FieldDefsById field_defs_by_id(std::span<const FieldDef> fields);

// The result columns that read the values of a record's stored document.
class PageValueColumns {
 public:
  // `chosen` absent: every field of the table. Ids that name no field are
  // ignored; an id holding a double quote or a backslash fails ("field id").
  // `document` is the SQL name of the stored document ("fields", "d.fields");
  // the parameters are numbered from `first_param` ("?N").
  static Result<PageValueColumns> make(const FieldDefsById& fields,
                                       const std::optional<std::vector<std::string>>& chosen, std::string_view document,
                                       int first_param);

  // ", ..." to follow the statement's own result columns.
  const std::string& select_list() const { return select_list_; }
  const std::vector<std::string>& params() const { return params_; }
  int next_param() const { return next_param_; }
  // The cells of the current row, whose value columns start at `first`. A row
  // without a document (all value columns NULL) has none.
  Result<CellMap> read(const Statement& stmt, int first) const;

  enum class Read { Text, Number, Date, Boolean, Json };
  struct Column {
    std::string id;
    Read read;
    int offset;  // of its result column among the value columns
  };

 private:
  enum class Form { Narrow, Wide, Whole };
  Form form_ = Form::Narrow;
  std::vector<Column> columns_;    // narrow
  std::vector<std::string> wide_;  // wide: the extracted ids in order
  std::size_t wide_paths_ = 0;
  FieldTypeMap types_;
  std::string select_list_;
  std::vector<std::string> params_;
  int next_param_ = 1;
};

// `chosen` absent: every field of the table.
Result<std::map<std::string, CellMap>> load_page_values(WorkspaceStore& store, std::string_view table_id,
                                                        const std::vector<std::string>& record_ids,
                                                        const FieldDefsById& fields,
                                                        const std::optional<std::vector<std::string>>& chosen);

}  // namespace korvell::storage
