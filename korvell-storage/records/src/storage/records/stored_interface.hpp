// The stored interface document: the compact JSON text of one interface, as
// the local store keeps it in local_interfaces.definition_json and as an
// "upsert_interface" sync operation carries it in its "interface" member.
// Members, order and null rules are those of the interface document writer;
// the text has no white space outside strings, escapes only '"', '\\' and
// characters below U+0020, and writes integers as plain digits.
#pragma once

#include <cstddef>
#include <expected>
#include <string>

#include "contract/interface/interface_document.hpp"
#include "model/model_error.hpp"

namespace korvell::storage {

// The largest interface document a sync operation may carry, in bytes.
inline constexpr std::size_t kMaxSyncInterfaceBytes = 32768;

// Appends one JSON object to `out`. On failure (a block that cannot be
// written) the text appended so far is not a document; callers discard it.
std::expected<void, std::string> serialize_interface(const contract::Interface& document, std::string& out);

// The document text for an "upsert_interface" operation: refused as the
// invalid value "interface" when it cannot be written, and as "sync payload
// json" when it is longer than kMaxSyncInterfaceBytes.
model::ModelResult<std::string> sync_interface_document(const contract::Interface& document);

}  // namespace korvell::storage
