#include "connectors/contract_history/method_contract_history.hpp"

#include <fmt/format.h>

#include "connectors/declaration/written_reading.hpp"
#include "platform/crypto/sha256.hpp"
#include "platform/encoding/hex.hpp"
#include "platform/json/read.hpp"
#include "platform/json/write.hpp"

namespace korvell::connectors {

namespace {

namespace json = platform::json;

const json::Value kNoInputs = json::Value(json::Array());

json::Value version_entry(std::uint64_t version, const MethodContract& contract) {
  json::Array required;
  for (const std::string& key : contract.required) required.emplace_back(key);
  json::Object types;
  for (const auto& [key, type] : contract.types) types.set(key, type);
  return json::Object{{"version", json::Value(version)},
                      {"digest", contract.digest},
                      {"required", json::Value(std::move(required))},
                      {"types", json::Value(std::move(types))}};
}

}  // namespace

std::string method_contract_digest(const json::Value& inputs) {
  return platform::encoding::hex_encode(platform::crypto::sha256(platform::as_bytes(written_text(inputs))));
}

MethodContract method_contract(std::string key, const json::Value& inputs) {
  MethodContract contract;
  contract.key = std::move(key);
  contract.digest = method_contract_digest(inputs);
  if (const json::Array* list = inputs.if_array()) {
    for (const json::Value& input : *list) {
      const json::Value* name = input.get("key");
      if (name == nullptr || !name->is_string()) continue;
      const json::Value* required = input.get("required");
      if (required != nullptr && required->is_bool() && required->as_bool()) {
        contract.required.push_back(name->as_string());
      }
      const json::Value* type = input.get("type");
      if (type != nullptr && type->is_string()) contract.types[name->as_string()] = type->as_string();
    }
  }
  return contract;
}

std::expected<std::vector<MethodContract>, std::string> declared_method_contracts(std::string_view declaration_text) {
  auto parsed = json::parse(declaration_text);
  if (!parsed) return std::unexpected(parsed.error().to_string());
  const json::Value* provider = parsed->get("provider");
  const json::Value* methods = parsed->get("methods");
  if (provider == nullptr || !provider->is_string() || methods == nullptr || !methods->is_array()) {
    return std::unexpected("a declaration names its provider and its methods");
  }
  std::vector<MethodContract> out;
  for (const json::Value& method : methods->as_array()) {
    const json::Value* id = method.get("id");
    if (id == nullptr || !id->is_string()) return std::unexpected("every method has an id");
    const json::Value* inputs = method.get("inputs");
    out.push_back(method_contract(fmt::format("{}:{}", provider->as_string(), id->as_string()),
                                  inputs != nullptr ? *inputs : kNoInputs));
  }
  return out;
}

std::expected<std::vector<MethodContract>, std::string> builtin_method_contracts(std::string_view inputs_text) {
  auto parsed = json::parse(inputs_text);
  if (!parsed) return std::unexpected(parsed.error().to_string());
  if (!parsed->is_object()) return std::unexpected("the built-in inputs are an object of method ids");
  std::vector<MethodContract> out;
  for (const auto& [method, inputs] : parsed->as_object()) {
    out.push_back(method_contract(fmt::format("korvell:{}", method), inputs));
  }
  return out;
}

std::expected<std::string, std::string> regenerate_method_contract_history(std::string_view previous,
                                                                           const std::vector<MethodContract>& current) {
  std::map<std::string, json::Array> history;
  if (!previous.empty()) {
    auto parsed = json::parse(previous);
    if (!parsed) return std::unexpected(parsed.error().to_string());
    if (!parsed->is_object()) return std::unexpected("the history is a JSON object");
    for (const auto& [key, versions] : parsed->as_object()) {
      if (!versions.is_array()) return std::unexpected(fmt::format("{} holds a list of versions", key));
      history[key] = versions.as_array();
    }
  }
  for (const MethodContract& contract : current) {
    json::Array& versions = history[contract.key];
    const json::Value* last_digest = versions.empty() ? nullptr : versions.back().get("digest");
    const bool unchanged =
        last_digest != nullptr && last_digest->is_string() && last_digest->as_string() == contract.digest;
    if (!unchanged) versions.push_back(version_entry(versions.size() + 1, contract));
  }
  json::Object document;
  for (auto& [key, versions] : history) document.append(key, json::Value(std::move(versions)));
  return json::write_pretty(json::Value(std::move(document))) + "\n";
}

}  // namespace korvell::connectors
