// Reading commits back from `commits`. The column readers are lenient about
// the shapes the log has held over time: unknown members are skipped with
// their value, members added later take their defaults (a legacy summary of
// seven counters and a note reads), but a member given twice, a missing
// required member or a value of the wrong type is refused. `read_commit`
// then applies the record checks, with the short id checked last.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "storage/history/commit_record.hpp"
#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Connection;

// StorageFailed for a text that is not one of the stored shapes. A provider
// name the reader does not know gives an agent source without provider.
Result<CommitSource> decode_commit_source(std::string_view source_json);
// The whole summary: the seven first counters required, the rest defaulted.
Result<CommitSummaryRecord> decode_commit_summary_record(std::string_view summary_json);
// The scope with a repeated member refused.
Result<CommitScope> decode_commit_scope_record(std::string_view scope_json);

// By id alone (ids are unique in the database). Nothing when no row has the
// id; EmptyValue "commit" for a blank id; InvalidSchemaVersion for a layout
// other than 2; StorageFailed for a column of the wrong type or a JSON column
// that does not decode; then the record checks.
Result<std::optional<CommitRecord>> read_commit(Connection& connection, std::string_view commit_id);

}  // namespace korvell::storage
