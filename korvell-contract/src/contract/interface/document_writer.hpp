// Stored JSON form of interface documents, pages and blocks:
//
//   Interface {"id", "workspace_id", "table_id": text|null, "container_id": text|null,
//              "name", "pages": [InterfacePage...]}
//   InterfacePage {"id", "name", "page_type": "dashboard"|"record_explorer", "position",
//                  "source_table_id": text|null, "source_view_id": text|null,
//                  "filter": FilterSpec|null, "blocks": [block...]}
//   block, by content, then "id", "title", "position", ["use_page_filter": false],
//          ["section_id"], "layout": BlockLayout|null:
//     chart           "display": BlockDisplay|null, "query": AggregateSpec   (no "kind")
//     table           "kind": "table", "source": {"table_id", "source_view_id": text|null,
//                     "field_ids": [...], "filter": FilterSpec|null, "sort": SortSpec|null, "page_size"}
//     text            "kind": "text", "text"
//     filter_control  "kind": "filter_control", "bindings": [{"block_id", "table_id"}...], "filter"
//     section         "kind": "section", ["description"], ["filter"]
//   BlockLayout {"column", "row", "width", "height", ["new_row": true]}
//
// A block whose content could not be read when the document was loaded is
// written back as the JSON object it was read from, with only "id", "title",
// "position" and, where readable and the block has moved, "layout" refreshed
// from the block.
#pragma once

#include "contract/interface/interface_document.hpp"
#include "contract/interface/write_result.hpp"

namespace korvell::contract {

platform::json::Value write_block_layout(const BlockLayout& layout);

// The content members of a known kind. Unsupported content cannot be written
// outside its block and fails with kUnsupportedContentNotWritable.
WriteResult write_block_content(const InterfaceBlockContent& content);

// The only way a block is written; pages and documents call it for each block.
WriteResult write_interface_block(const InterfaceBlock& block);

// A page object; with include_blocks false the "blocks" member is left out
// (the API form appends its own blocks).
WriteResult write_interface_page(const InterfacePage& page, bool include_blocks = true);

WriteResult write_interface_document(const Interface& document);

// The API form of a page for tool results: the page written without its
// blocks with camelCase keys, then "blocks" holding every known block's
// object in camelCase and every unsupported block's object exactly as stored.
WriteResult page_api_form(const InterfacePage& page);

}  // namespace korvell::contract
