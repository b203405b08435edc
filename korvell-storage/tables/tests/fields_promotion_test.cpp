#include <gtest/gtest.h>

#include "model/json_path.hpp"
#include "platform/json/read.hpp"
#include "storage/tables/fields/json_path_promotion.hpp"
#include "storage/tables/fields/lookup_fields.hpp"
#include "storage/tables/fields/promoted_fields.hpp"
#include "table_methods_test_rows.hpp"

namespace korvell::storage {
namespace {

using model::CellValue;
using model::FieldType;
using testing::add_row;
using testing::count_rows;
using testing::text;

class PromotionStore : public ::testing::Test {
 protected:
  void SetUp() override {
    plan_ = testing::make_table(
        store_, "Leads", {testing::field("f_data", "Data", FieldType::Json{}), testing::field("f_after", "After")});
    add_row(store_, plan_.id, "r1", {{"f_data", CellValue::json(R"({"n":3,"ok":true,"obj":{"a":1},"s":"x"})")}});
    add_row(store_, plan_.id, "r2", {{"f_data", CellValue::json(R"({"n":"3","ok":false})")}});
    add_row(store_, plan_.id, "r3", {{"f_data", CellValue::json(R"({"n":null})")}});
  }
  TableSchema table() { return *load_table_with_fields(store_, plan_.id).value(); }
  PromotedField stored(const std::string& id, const std::string& label, FieldType type, const std::string& pointer) {
    return {FieldDef{id, id, label, std::move(type)}, *model::pointer_to_json_path(pointer)};
  }
  PromotedField lookup(const std::string& id, const std::string& label, const std::string& pointer) {
    return {FieldDef{id, id, label, *json_lookup_field_type("f_data", pointer, std::nullopt)},
            *model::pointer_to_json_path(pointer)};
  }
  std::string cell(const std::string& record, const std::string& field) {
    return testing::text_of(store_, "SELECT json_quote(fields -> '$." + field +
                                        "') FROM local_record_data WHERE record_id = '" + record + "'")
        .value_or("<none>");
  }
  std::int64_t position(const std::string& field) {
    return count_rows(store_, "SELECT position FROM local_fields WHERE id = '" + field + "'");
  }
  WorkspaceStore store_ = testing::memory_store();
  NewTablePlan plan_;
};

TEST_F(PromotionStore, StoredFieldsAreBackfilledByType) {
  auto result = promote_fields(
      store_, table(), "f_data",
      {stored("p_num", "Num", FieldType::Number{}, "/n"), stored("p_text", "Ok text", FieldType::Text{}, "/ok"),
       stored("p_bool", "Ok", FieldType::Boolean{}, "/ok"), stored("p_json", "Obj", FieldType::Json{}, "/obj")},
      "rec_src", {"/n", "/ok", "/ok", "/obj"});
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(cell("r1", "p_num"), "3");
  EXPECT_EQ(cell("r2", "p_num"), "null");  // a string 3 is not a number
  EXPECT_EQ(cell("r1", "p_text"), "\"1\"");
  EXPECT_EQ(cell("r2", "p_bool"), "false");
  EXPECT_EQ(cell("r1", "p_json"), R"("{\"a\":1}")");
  // Right after the source column, in the order given.
  EXPECT_EQ(position("f_data"), 1);
  EXPECT_EQ(position("p_num"), 2);
  EXPECT_EQ(position("p_json"), 5);
  EXPECT_EQ(position("f_after"), 6);
  EXPECT_EQ(testing::text_of(store_,
                             "SELECT message || (summary_json ->> '$.fields_added') || "
                             "coalesce(summary_json ->> '$.note', '-') FROM commits WHERE id = '" +
                                 result->commit_id + "'"),
            std::optional<std::string>("Add columns4-"));
  EXPECT_EQ(testing::text_of(store_,
                             "SELECT object_ids_json FROM audit_events WHERE commit_id = '" + result->commit_id + "'"),
            std::optional<std::string>(R"(["p_num","p_text","p_bool","p_json","rec_src"])"));
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM local_search_write_owner"), 0);
}

TEST_F(PromotionStore, OneLookupFieldGetsANote) {
  auto result = promote_fields(store_, table(), "f_data", {lookup("p_s", "S", "/s")}, "rec_src", {"/s"});
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(testing::text_of(store_, "SELECT message || ' ' || (summary_json ->> '$.note') FROM commits WHERE id = '" +
                                         result->commit_id + "'"),
            std::optional<std::string>("Add column S|formula"));
  EXPECT_EQ(cell("r1", "p_s"), "null");  // a lookup stores nothing
}

TEST_F(PromotionStore, RefusalsLeaveNothingBehind) {
  auto fields_before = count_rows(store_, "SELECT count(*) FROM local_fields");
  auto lower = lookup("p_l", "L", "/s");
  lower.field.type.get_if<FieldType::Formula>()->definition.expression = "json_lookup({f_data}, \"/s\")";
  auto other_path = lookup("p_o", "O", "/s");
  other_path.path = "$.\"n\"";
  struct Case {
    std::string source;
    std::vector<PromotedField> fields;
    std::string reference;
    ModelError error;
  };
  std::vector<Case> cases = {
      {"f_after", {lookup("p_a", "A", "/s")}, "ref", ModelError::InvalidValue{"source field type"}},
      {"f_data", {lookup("p_a", "A", "/s"), lookup("p_b", "B", "/n")}, "ref", ModelError::InvalidValue{"field"}},
      {"f_data", {lookup("f_after", "A", "/s")}, "ref", ModelError::InvalidValue{"field"}},
      {"f_data", {lookup("p_a", "Data", "/s")}, "ref", ModelError::FieldLabelTaken{"f_data"}},
      {"f_data", {lower}, "ref", ModelError::InvalidValue{"lookup source"}},
      {"f_data", {other_path}, "ref", ModelError::InvalidValue{"lookup source"}},
      {"f_data", {stored("p_d", "D", FieldType::Date{}, "/n")}, "ref", ModelError::InvalidValue{"promote field type"}},
      {"f_data", {lookup("p_t", "T", "/usage/total_tokens")}, "ref", ModelError::InvalidValue{"audit metadata"}},
      {"f_data", {lookup("p_e", "E", "/s")}, "", ModelError::InvalidValue{"audit object"}},
  };
  cases[1].fields[1].field.key = "p_a";  // two new fields with one key
  for (const auto& c : cases) {
    std::vector<std::string> paths(
        c.fields.size(), c.fields.size() == 1 && c.fields[0].field.id == "p_t" ? "/usage/total_tokens" : "/s");
    auto r = promote_fields(store_, table(), c.source, c.fields, c.reference, paths);
    ASSERT_FALSE(r) << c.fields[0].field.id;
    EXPECT_EQ(r.error(), c.error) << c.fields[0].field.id;
  }
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM local_fields"), fields_before);
  EXPECT_EQ(count_rows(store_, "SELECT count(*) FROM commits WHERE message LIKE 'Add column%'"), 0);
}

TEST_F(PromotionStore, PositionAndSyncOperations) {
  auto commit = prepare_change(store_, ChangeSpec{"Add columns",
                                                  CommitKind::FieldAdded,
                                                  CommitScope{{plan_.id}, {"p_a"}, {}, {}, {}},
                                                  {},
                                                  ChangeOrigin::User,
                                                  RestorePoint::Skip});
  ASSERT_TRUE(commit);
  auto audit = promotion_audit_event(store_.workspace_id(), {"p_a"}, "ref", {"/s"});
  ASSERT_TRUE(audit);
  EXPECT_EQ(write_promoted_fields(store_, store_.workspace_id(), plan_.id, "f_data", {lookup("p_a", "A", "/s")}, 9,
                                  *commit, *audit)
                .error(),
            ModelError(ModelError::InvalidValue{"field position"}));
  testing::bind_cloud(store_);
  auto result = promote_fields(store_, table(), "f_data",
                               {lookup("p_a", "A", "/s"), lookup("p_b", "B", "/n"), lookup("p_c", "C", "/ok")}, "ref",
                               {"/s", "/n", "/ok"});
  ASSERT_TRUE(result) << result.error().message();
  std::vector<std::string> parents;
  auto stmt = store_.connection().prepare(
      "SELECT id, payload_json ->> '$.parent_commit_id' FROM sync_outbox WHERE local_commit_id = ?1 ORDER BY id");
  ASSERT_TRUE(stmt->bind(1, std::string_view(result->commit_id)));
  while (*stmt->step()) parents.push_back(stmt->column_text(0) + "<" + stmt->column_text(1));
  ASSERT_EQ(parents.size(), 3u);
  EXPECT_EQ(parents[1], result->commit_id + "_op1<" + result->commit_id + "_op0");
  EXPECT_EQ(parents[2], result->commit_id + "_op2<" + result->commit_id + "_op1");
}

TEST_F(PromotionStore, PathRequestsPreviewAndPromote) {
  auto spec = [&](const std::string& path, const std::string& label) {
    return PromotePathSpec{plan_.id, "f_data", "", path, label, std::string("r1")};
  };
  auto preview = preview_json_path_promotion(store_, spec("/obj", "Obj"));
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->samples, (std::vector<std::string>{R"({"a":1})"}));
  EXPECT_TRUE(preview->field_type.is<FieldType::Json>());
  struct Case {
    PromotePathSpec spec;
    ModelError error;
  };
  auto no_sample = spec("/s", "S");
  no_sample.record_id.reset();
  std::vector<Case> cases = {
      {spec("/missing", "M"), ModelError::InvalidValue{"json path"}},
      {spec("s", "M"), ModelError::InvalidValue{"json path"}},
      {PromotePathSpec{plan_.id, "f_data", "", "/n", "N", std::string("r3")},
       ModelError::InvalidValue{"promote path value"}},
      {no_sample, ModelError::InvalidValue{"sample record"}},
      {PromotePathSpec{plan_.id, "f_data", "attempt_none", "/n", "N", {}}, ModelError::InvalidValue{"attempt id"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(preview_json_path_promotion(store_, c.spec).error(), c.error) << c.spec.json_path;
  EXPECT_EQ(validate_promote_path_spec(no_sample).error(), ModelError(ModelError::InvalidValue{"record"}));

  std::vector<PromotePathSpec> many(51, spec("/s", "S"));
  EXPECT_EQ(promote_json_path(store_, many).error(), ModelError(ModelError::InvalidValue{"fields"}));
  auto other_source = spec("/s", "T");
  other_source.source_field_id = "f_after";
  EXPECT_EQ(promote_json_path(store_, {spec("/s", "S"), other_source}).error(),
            ModelError(ModelError::InvalidValue{"lookup source"}));
  EXPECT_TRUE(
      promote_json_path(store_, {spec("/s", "Same"), spec("/n", "Same")}).error().is<ModelError::FieldLabelTaken>());

  auto done = promote_json_path(store_, {spec("/n", "Count"), spec("/s", "Word")});
  ASSERT_TRUE(done) << done.error().message();
  ASSERT_EQ(done->field_ids.size(), 2u);
  EXPECT_EQ(
      testing::text_of(store_, "SELECT field_type_json ->> '$.Formula.result_type' FROM local_fields WHERE id = '" +
                                   done->field_ids[0] + "'"),
      std::optional<std::string>("number"));
}

TEST_F(PromotionStore, AttemptAnswersAreSamplesWithTheirProvider) {
  ASSERT_TRUE(store_.connection().exec(
      "INSERT INTO integration_attempts (id, workspace_id, provider_id, operation, intent_id, status, created_at) "
      "VALUES ('att_1', '" +
      store_.workspace_id() +
      "', 'acme', 'lookup', 'intent_1', 'succeeded', 1);"
      "INSERT INTO integration_idempotency_records (workspace_id, provider_id, intent_id, fingerprint, status, "
      "http_status, response_json, locked_at, expires_at) VALUES ('" +
      store_.workspace_id() + "', 'acme', 'intent_1', 'fp', 'succeeded', 200, '{\"org\":{\"size\":12,\"bio\":\"" +
      std::string(121, 'b') + "\"}}', 1, 9);"));
  PromotePathSpec size{plan_.id, "f_data", "att_1", "/org/size", "Size", {}};
  auto preview = preview_json_path_promotion(store_, size);
  ASSERT_TRUE(preview) << preview.error().message();
  EXPECT_EQ(preview->provider_id, "acme");
  EXPECT_TRUE(preview->field_type.is<FieldType::Number>());
  PromotePathSpec bio{plan_.id, "f_data", "att_1", "/org/bio", "Bio", {}};
  auto long_text = preview_json_path_promotion(store_, bio);
  ASSERT_TRUE(long_text);
  EXPECT_EQ(long_text->samples[0], std::string(120, 'b') + "\xE2\x80\xA6");
  auto done = promote_json_path(store_, {size});
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(testing::text_of(store_,
                             "SELECT json_extract(redacted_metadata_json, '$.attempt_id') FROM audit_events "
                             "WHERE commit_id = '" +
                                 done->commit_id + "'"),
            std::optional<std::string>("att_1"));
}

}  // namespace
}  // namespace korvell::storage
