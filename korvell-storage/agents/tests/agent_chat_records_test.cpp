// Stored agent chats: decoding event rows, finding unfinished turns, and
// purging trashed threads under one audit event.
#include "storage/agents/agent_chat_records.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "platform/compression/zstd_codec.hpp"
#include "storage/database/sqlite/connection.hpp"
#include "storage/database/workspace_opener.hpp"

namespace korvell::storage {
namespace {

class AgentChatRecordsTest : public ::testing::Test {
 public:
  void SetUp() override {
    auto opened = open_in_memory_workspace_store();
    ASSERT_TRUE(opened.has_value());
    store.emplace(std::move(*opened));
  }

  Connection& c() { return store->connection(); }
  void sql(const std::string& text) {
    auto r = c().exec(text);
    ASSERT_TRUE(r.has_value()) << text << ": " << c().last_error_message();
  }
  std::int64_t count(const std::string& text) { return c().query_int64(text).value_or(-1); }

  void thread(const std::string& id) {
    sql("INSERT INTO agent_threads (id, workspace_id, provider_kind, title, status, config_json, created_at_utc_ms, "
        "updated_at_utc_ms) VALUES ('" +
        id + "', '" + store->workspace_id() + "', 'codex', 'Chat', 'active', '{}', 1, 1)");
  }
  void event(const std::string& thread_id, int seq, const std::string& kind, const std::string& content,
             const std::string& provider_event_id = "") {
    auto stmt = c().prepare(
        "INSERT INTO agent_events (id, thread_id, seq, kind, role, content_json, provider_event_id, "
        "created_at_utc_ms) VALUES (?1, ?2, ?3, ?4, NULL, ?5, ?6, 1)");
    ASSERT_TRUE(stmt.has_value());
    const std::string id = thread_id + "_e" + std::to_string(seq);
    ASSERT_TRUE(stmt->bind(1, std::string_view(id)) && stmt->bind(2, std::string_view(thread_id)) &&
                stmt->bind(3, std::int64_t{seq}) && stmt->bind(4, std::string_view(kind)) &&
                stmt->bind(5, std::string_view(content)));
    if (provider_event_id.empty()) {
      ASSERT_TRUE(stmt->bind_null(6));
    } else {
      ASSERT_TRUE(stmt->bind(6, std::string_view(provider_event_id)));
    }
    ASSERT_TRUE(stmt->run()) << c().last_error_message();
  }

  std::optional<WorkspaceStore> store;
};

std::string tool(const std::string& status) {
  return R"({"kind":"tool","name":"search","status":")" + status + R"("})";
}

std::vector<std::uint8_t> zstd(const std::string& text) {
  return platform::compression::zstd_compress(platform::as_bytes(text), 3).value();
}

// Decodes one row made of literal columns (id, thread, seq, kind, role,
// content, provider event id, time) with the content bound as given.
template <typename Bind>
Result<AgentEventRow> decode_literal(Connection& c, const std::string& seq_and_kind, Bind bind_content) {
  auto stmt = c.prepare("SELECT 'e1', 't1', " + seq_and_kind + ", 'assistant', ?1, NULL, 7");
  EXPECT_TRUE(stmt.has_value());
  bind_content(*stmt);
  EXPECT_TRUE(stmt->step().value_or(false));
  return decode_agent_event_row(*stmt);
}

TEST_F(AgentChatRecordsTest, EventRowsDecodeOnlyWhatTheLogCanHold) {
  const std::string text_content = R"({"kind":"text","text":"hi"})";
  struct Case {
    const char* name;
    std::string seq_and_kind;
    std::function<void(Statement&)> bind;
    bool decodes;
  };
  auto text = [](std::string t) { return [t](Statement& s) { ASSERT_TRUE(s.bind(1, std::string_view(t))); }; };
  auto blob = [](std::string t) { return [t](Statement& s) { ASSERT_TRUE(s.bind_blob(1, zstd(t))); }; };
  // A content of exactly the limit: the object padded with spaces.
  std::string at_limit = text_content + std::string(kMaxEventContentBytes - text_content.size(), ' ');
  const Case cases[] = {
      {"text content", "0, 'text'", text(text_content), true},
      {"compressed content", "3, 'text'", blob(text_content), true},
      {"compressed at the limit", "3, 'text'", blob(at_limit), true},
      {"compressed over the limit", "3, 'text'", blob(at_limit + " "), false},
      {"kind differs from the tag", "0, 'tool'", text(text_content), true},
      {"white space after the object", "0, 'text'", text(text_content + " \n"), true},
      {"text after the object", "0, 'text'", text(text_content + " x"), false},
      {"unknown tag", "0, 'text'", text(R"({"kind":"poem"})"), false},
      {"repeated member", "0, 'text'", text(R"({"kind":"text","kind":"tool"})"), false},
      {"not an object", "0, 'text'", text("[1]"), false},
      {"negative seq", "-1, 'text'", text(text_content), false},
      {"capitalised kind", "0, 'Text'", text(text_content), false},
      {"null content", "0, 'text'", [](Statement& s) { ASSERT_TRUE(s.bind_null(1)); }, false},
      {"compressed bytes that are not UTF-8", "0, 'text'", blob("\xff\xfe"), false},
      {"a blob that is not zstd", "0, 'text'",
       [](Statement& s) {
         ASSERT_TRUE(s.bind_blob(1, std::vector<std::uint8_t>{1, 2, 3}));
       },
       false},
  };
  for (const auto& k : cases) {
    auto row = decode_literal(c(), k.seq_and_kind, k.bind);
    EXPECT_EQ(row.has_value(), k.decodes) << k.name;
    if (!row) {
      EXPECT_EQ(row.error().kind(), ModelError::Kind::StorageFailed) << k.name;
    }
  }
  auto row = decode_literal(c(), "3, 'status'", blob(text_content)).value();
  EXPECT_EQ(row, (AgentEventRow{"e1", "t1", 3, AgentEventKind::Status, "assistant", text_content, std::nullopt, 7}));
}

TEST_F(AgentChatRecordsTest, OpenTurnEventsAreTheLatestOpenStateOfEachKind) {
  struct Case {
    const char* name;
    std::function<void(AgentChatRecordsTest&)> events;
    std::vector<int> open_seqs;
  };
  const Case cases[] = {
      {"tool call that completed",
       [](auto& t) {
         t.event("th", 0, "tool", tool("pending"), "call_1");
         t.event("th", 1, "tool", tool("running"), "call_1");
         t.event("th", 2, "tool", tool("completed"), "call_1");
       },
       {}},
      {"tool call still running",
       [](auto& t) {
         t.event("th", 0, "tool", tool("pending"), "call_1");
         t.event("th", 1, "tool", tool("running"), "call_1");
       },
       {1}},
      {"two tool events without a provider id",
       [](auto& t) {
         t.event("th", 0, "tool", tool("running"));
         t.event("th", 1, "tool", tool("in_progress"));
       },
       {0, 1}},
      {"permission decided, another waiting",
       [](auto& t) {
         t.event("th", 0, "permission", R"({"kind":"permission","event_id":"p1"})");
         t.event("th", 1, "permission", R"({"kind":"permission","event_id":"p1","decision":"approved"})");
         t.event("th", 2, "permission", R"({"kind":"permission","event_id":"p2","decision":null})");
       },
       {2}},
      {"turn started, then ended",
       [](auto& t) {
         t.event("th", 0, "status", R"({"kind":"status","state":"turn_started"})");
         t.event("th", 1, "status", R"({"kind":"status","state":"turn_completed"})");
       },
       {}},
      {"trailing turn start",
       [](auto& t) {
         t.event("th", 0, "status", R"({"kind":"status","state":"turn_completed"})");
         t.event("th", 1, "text", R"({"kind":"text","text":"hello"})");
         t.event("th", 2, "status", R"({"kind":"status","state":"turn_started"})");
       },
       {2}},
  };
  for (const auto& k : cases) {
    SetUp();
    thread("th");
    k.events(*this);
    auto open = open_turn_events(c(), "th");
    ASSERT_TRUE(open.has_value()) << k.name;
    std::vector<int> seqs;
    for (const auto& e : *open) seqs.push_back(static_cast<int>(e.seq));
    EXPECT_EQ(seqs, k.open_seqs) << k.name;
    EXPECT_EQ(has_open_turn(c(), "th").value_or(false), !k.open_seqs.empty()) << k.name;
  }
}

TEST_F(AgentChatRecordsTest, CompressedToolEventsAreNeverOpenAndBadOpenEventsFail) {
  thread("th");
  event("th", 0, "tool", tool("running"), "call_1");
  auto update = c().prepare("UPDATE agent_events SET content_json = ?1 WHERE seq = 0");
  ASSERT_TRUE(update.has_value());
  ASSERT_TRUE(update->bind_blob(1, zstd(tool("running"))) && update->run());
  EXPECT_TRUE(open_turn_events(c(), "th").value().empty());
  EXPECT_EQ(read_event_content(c(), "th_e0", "th").value_or(""), tool("running"));

  event("th", 1, "tool", R"({"kind":"gossip","status":"running"})", "call_2");
  auto open = open_turn_events(c(), "th");
  ASSERT_FALSE(open.has_value());
  EXPECT_EQ(open.error().kind(), ModelError::Kind::StorageFailed);
  EXPECT_FALSE(read_event_content(c(), "missing", "th").has_value());
}

TEST_F(AgentChatRecordsTest, PurgeRecordsOneAuditEventAndRemovesEverything) {
  std::vector<std::string> ids;
  for (int i = 0; i < 100; ++i) {
    ids.push_back("thread_" + std::to_string(i));
    thread(ids.back());
    event(ids.back(), 0, "permission", R"({"kind":"permission","event_id":"p"})");
    sql("INSERT INTO agent_thread_trash VALUES ('" + ids.back() + "', 5)");
  }
  sql("INSERT INTO agent_permission_records (id, thread_id, permission_event_id, workspace_id, provider_kind, "
      "capability, target_resource_json, request_summary, policy, decision, actor, created_at_utc_ms) VALUES "
      "('pr1', 'thread_3', 'thread_3_e0', '" +
      store->workspace_id() +
      "', 'codex', 'write', '{}', 's', 'ask', "
      "'pending', NULL, 1)");
  thread("kept");

  auto bad = chat_purge_audit_event("bad-actor", store->workspace_id(), 9);
  auto refused = purge_trashed_threads(c(), ids, bad);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "invalid actor");
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 0);

  ASSERT_TRUE(purge_trashed_threads(c(), ids, chat_purge_audit_event("upkeep", store->workspace_id(), 9)));
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_events"), 1);
  EXPECT_EQ(count("SELECT json_array_length(object_ids_json) FROM audit_events"), 64);
  EXPECT_EQ(c().query_optional_text("SELECT object_ids_json ->> 0 || ' ' || redacted_metadata_json || ' ' || "
                                    "request_id || ' ' || action_json FROM audit_events")
                .value()
                .value_or(""),
            R"(thread_0 {"purged":100} agent_chat_purge_9 "AgentChatPurged")");
  EXPECT_EQ(count("SELECT COUNT(*) FROM agent_threads"), 1);
  for (const char* table : {"agent_events", "agent_thread_trash", "agent_permission_records"}) {
    EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
}

}  // namespace
}  // namespace korvell::storage
