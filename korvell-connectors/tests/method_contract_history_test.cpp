// The method contract history is generated from the declarations and kept up
// to date with them; regeneration appends versions and never rewrites one.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "connectors/contract_history/method_contract_history.hpp"
#include "connectors/embedded_texts.hpp"
#include "platform/json/read.hpp"

namespace korvell::connectors {
namespace {

namespace fs = std::filesystem;
namespace json = platform::json;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const fs::path kFolder = KORVELL_DECLARATIONS_DIR;

std::vector<MethodContract> current_contracts() {
  std::vector<MethodContract> out;
  for (const EmbeddedDeclaration& d : embedded_declarations()) {
    auto contracts = declared_method_contracts(d.text);
    EXPECT_TRUE(contracts.has_value()) << d.provider;
    if (contracts) out.insert(out.end(), contracts->begin(), contracts->end());
  }
  auto builtin = builtin_method_contracts(read_file(kFolder / "builtin-korvell-inputs.json"));
  EXPECT_TRUE(builtin.has_value());
  if (builtin) out.insert(out.end(), builtin->begin(), builtin->end());
  return out;
}

MethodContract contract_of(std::string key, std::string_view inputs) {
  return method_contract(std::move(key), *json::parse(inputs));
}

TEST(MethodContractHistory, TheCommittedHistoryIsUpToDate) {
  const std::string committed = read_file(kFolder / "method-contract-history.json");
  EXPECT_EQ(method_contract_history_text(), committed);
  auto regenerated = regenerate_method_contract_history(committed, current_contracts());
  ASSERT_TRUE(regenerated.has_value());
  EXPECT_EQ(*regenerated, committed)
      << "run korvell-method-contract-history korvell-connectors/declarations after changing a method's inputs";

  auto parsed = json::parse(committed);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->as_object().size(), 141u);
  const json::Value* domain_keywords = parsed->get("adyntel:domain_keywords");
  ASSERT_NE(domain_keywords, nullptr);
  const json::Value& last = domain_keywords->as_array().back();
  EXPECT_EQ(*last.get("required"), json::Value(json::Array{"company_domain"}));
  EXPECT_EQ(*last.get("types"), json::Value(json::Object{{"company_domain", "domain"}}));
}

TEST(MethodContractHistory, DigestsFollowTheInputsMemberForMember) {
  const auto a = contract_of("p:a", R"([{"key": "email", "type": "email", "required": true, "description": "x"}])");
  const auto b = contract_of("q:b", R"([{"key": "email", "type": "email", "required": true, "description": "x"}])");
  const auto c = contract_of("p:a", R"([{"key": "email", "type": "email", "required": true, "description": "y"}])");
  EXPECT_EQ(a.digest, b.digest);
  EXPECT_NE(a.digest, c.digest);
  EXPECT_EQ(a.digest.size(), 64u);
  EXPECT_EQ(a.required, std::vector<std::string>{"email"});
  EXPECT_EQ(contract_of("p:none", "[]").digest, method_contract_digest(json::Value(json::Array())));
}

TEST(MethodContractHistory, RegenerationAppendsChangedContractsOnly) {
  const auto v1 = contract_of("p:a", R"([{"key": "page", "type": "string", "description": "x"}])");
  const auto v2 = contract_of("p:a", R"([{"key": "page", "type": "integer", "description": "x"}])");
  auto first = regenerate_method_contract_history("", {v1});
  ASSERT_TRUE(first.has_value());
  auto same = regenerate_method_contract_history(*first, {v1});
  EXPECT_EQ(same, first);
  auto second = regenerate_method_contract_history(*first, {v2});
  ASSERT_TRUE(second.has_value());
  auto versions = json::parse(*second)->get("p:a")->as_array();
  ASSERT_EQ(versions.size(), 2u);
  EXPECT_EQ(versions[0].get("version")->as_number().text(), "1");
  EXPECT_EQ(*versions[0].get("types"), json::Value(json::Object{{"page", "string"}}));
  EXPECT_EQ(versions[1].get("version")->as_number().text(), "2");
  EXPECT_EQ(*versions[1].get("types"), json::Value(json::Object{{"page", "integer"}}));
  EXPECT_TRUE(second->ends_with("}\n"));
}

}  // namespace
}  // namespace korvell::connectors
