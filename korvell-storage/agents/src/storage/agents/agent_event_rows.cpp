#include "storage/agents/agent_event_rows.hpp"

#include <sqlite3.h>

#include <array>

#include "platform/compression/zstd_codec.hpp"
#include "platform/json/read.hpp"
#include "platform/unicode/utf8.hpp"
#include "storage/database/sqlite/connection.hpp"

namespace korvell::storage {

namespace {

constexpr std::array<std::string_view, 6> kKindNames = {"text", "tool", "permission", "error", "status", "diagnostic"};

enum Column { kId, kThread, kSeq, kKind, kRole, kContent, kProviderEvent, kCreated };

}  // namespace

std::optional<AgentEventKind> parse_agent_event_kind(std::string_view word) {
  for (std::size_t i = 0; i < kKindNames.size(); ++i) {
    if (kKindNames[i] == word) return static_cast<AgentEventKind>(i);
  }
  return std::nullopt;
}

std::string_view agent_event_kind_name(AgentEventKind kind) { return kKindNames[static_cast<std::size_t>(kind)]; }

std::optional<std::string> decode_event_content_column(const Statement& row, int column) {
  const int type = row.column_type(column);
  if (type == SQLITE_TEXT) return row.column_text(column);
  if (type != SQLITE_BLOB) return std::nullopt;
  auto plain = platform::compression::zstd_decompress(row.column_blob(column), kMaxEventContentBytes);
  if (!plain) return std::nullopt;
  std::string text(plain->begin(), plain->end());
  if (!platform::unicode::is_valid_utf8(text)) return std::nullopt;
  return text;
}

bool is_agent_event_content(std::string_view text) {
  auto value = platform::json::parse(text, {.duplicates = platform::json::DuplicateMembers::Refuse});
  if (!value) return false;
  const auto* object = value->if_object();
  if (object == nullptr) return false;
  const auto* tag = object->find("kind");
  return tag != nullptr && tag->is_string() && parse_agent_event_kind(tag->as_string()).has_value();
}

Result<AgentEventRow> decode_agent_event_row(const Statement& row) {
  if (row.column_type(kSeq) != SQLITE_INTEGER || row.column_type(kKind) != SQLITE_TEXT) return storage_failed();
  auto content = decode_event_content_column(row, kContent);
  if (!content) return storage_failed();
  AgentEventRow event;
  event.id = row.column_text(kId);
  event.thread_id = row.column_text(kThread);
  event.seq = row.column_int64(kSeq);
  if (event.seq < 0) return storage_failed();
  auto kind = parse_agent_event_kind(row.column_text(kKind));
  if (!kind) return storage_failed();
  event.kind = *kind;
  event.role = row.column_optional_text(kRole);
  if (!is_agent_event_content(*content)) return storage_failed();
  event.content_json = std::move(*content);
  event.provider_event_id = row.column_optional_text(kProviderEvent);
  if (row.column_type(kCreated) != SQLITE_INTEGER) return storage_failed();
  event.created_at_utc_ms = row.column_int64(kCreated);
  return event;
}

}  // namespace korvell::storage
