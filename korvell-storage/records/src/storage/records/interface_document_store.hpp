// Reading interface documents as the store keeps them (the definition text of
// an interface row, or the "interface" member of an "upsert_interface" sync
// operation). The written form is the interface document writer's
// (stored_forms/stored_interface.hpp). Reading is strict at the top and
// tolerant at the bottom:
//
//   - an unknown or repeated interface or page member, a missing one, or a
//     wrong type refuses the whole document; every member with an underscore
//     is also read under its camel-case alias ("workspaceId"), and giving both
//     is a repeat;
//   - each block must be an object ("interface block must be an object"), no
//     deeper than 32 levels and at most 32,768 bytes written compact
//     ("interface block exceeds bounds"), with "id", "title" and "position";
//   - a block whose content does not read (unknown "kind", a member missing,
//     extra or malformed, a bad "layout", "use_page_filter" or "section_id")
//     is kept as an unsupported block holding its object as given, so that
//     documents written by later versions survive a load and a save. A block
//     without "kind" is a chart.
#pragma once

#include <cstddef>
#include <expected>
#include <string_view>

#include "contract/interface/interface_document.hpp"
#include "platform/json/typed_reader.hpp"
#include "platform/json/value.hpp"

namespace korvell::storage::json_forms {

inline constexpr std::size_t kMaxInterfaceBlockBytes = 32'768;
inline constexpr std::string_view kBlockExceedsBounds = "interface block exceeds bounds";
inline constexpr std::string_view kBlockNotObject = "interface block must be an object";

// The stored definition text.
std::expected<contract::Interface, platform::json::Error> interface_from_json(std::string_view text);
// A document already parsed from a larger one (a sync operation).
std::expected<contract::Interface, platform::json::Error> interface_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});

// One element of a page's "blocks".
std::expected<contract::InterfaceBlock, platform::json::Error> interface_block_from_value(
    const platform::json::Value& value, const platform::json::ReadContext& context = {});

}  // namespace korvell::storage::json_forms
