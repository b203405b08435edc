// One stored agent event read back. Rows of agent_events are selected as
// the eight columns id, thread_id, seq, kind, role, content_json,
// provider_event_id, created_at_utc_ms (in this order). The content is the
// event's JSON object tagged by its member "kind" ("text", "tool",
// "permission", "error", "status", "diagnostic"), stored as TEXT, or, for old
// events that upkeep compressed, a BLOB holding one zstd frame of exactly
// that text; either way at most 65,536 bytes of UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class Statement;

inline constexpr std::size_t kMaxEventContentBytes = 65536;

enum class AgentEventKind : std::uint8_t { Text, Tool, Permission, Error, Status, Diagnostic };

// The stored lower-case word, compared exactly.
std::optional<AgentEventKind> parse_agent_event_kind(std::string_view word);
std::string_view agent_event_kind_name(AgentEventKind kind);

struct AgentEventRow {
  std::string id;
  std::string thread_id;
  std::int64_t seq = 0;
  AgentEventKind kind = AgentEventKind::Text;
  std::optional<std::string> role;
  // The content's JSON text, decompressed and checked to be one object with
  // a known "kind" tag (which need not equal the row's kind).
  std::string content_json;
  std::optional<std::string> provider_event_id;
  std::int64_t created_at_utc_ms = 0;
  bool operator==(const AgentEventRow&) const = default;
};

// The content column's text: TEXT as it is; a BLOB decompressed into at most
// 65,536 bytes of valid UTF-8; anything else, or more, is nullopt.
std::optional<std::string> decode_event_content_column(const Statement& row, int column);
// True when the text is one JSON object (only JSON white space after it),
// without repeated members, whose "kind" member names a known event kind.
bool is_agent_event_content(std::string_view text);
// The current row of a statement that selects the eight columns; a row that
// does not decode is StorageFailed.
Result<AgentEventRow> decode_agent_event_row(const Statement& row);

}  // namespace korvell::storage
