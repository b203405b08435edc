// Counters of the sync outbox by push state, for diagnostics. Operations
// held back are kept apart: a failed operation whose redacted error starts
// with "quarantined:" and every pending or failed operation of the same
// local commit. Held-back operations count only as `quarantined`; the byte
// totals (payload_json lengths) and the oldest creation time cover the
// counted pending, inflight and failed operations.
#pragma once

#include <cstdint>
#include <optional>

#include "storage/database/storage_result.hpp"

namespace korvell::storage {

class WorkspaceStore;

struct OutboxStatusCounts {
  std::uint64_t pending = 0;
  std::uint64_t inflight = 0;
  std::uint64_t acked = 0;
  std::uint64_t failed = 0;
  std::uint64_t quarantined = 0;
  std::uint64_t pending_bytes = 0;
  std::uint64_t inflight_bytes = 0;
  std::uint64_t failed_bytes = 0;
  std::optional<std::int64_t> oldest_unacked_created_at_utc_ms;
  bool operator==(const OutboxStatusCounts&) const = default;
};

Result<OutboxStatusCounts> outbox_status_counts(WorkspaceStore& store);

}  // namespace korvell::storage
