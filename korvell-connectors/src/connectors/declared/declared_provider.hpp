// DeclaredProvider: the one implementation of the connector kit's
// DeclaredConnector for every declared provider, driven by the provider's
// declaration. It builds requests (without the credential), tests a stored
// connection, reads answers, pages list imports and classifies refusals.
//
// A provider whose declaration cannot say everything derives from it and
// answers at the hook points below; every point has a default that leaves
// the declaration in charge. Hooks keep no state. Objects are immutable and
// shared by every thread; the declaration is asked from its getter on every
// operation, so a declaration that did not load makes every operation answer
// as for a missing declaration.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "connector_kit/declared_connector.hpp"
#include "connectors/declaration/declaration.hpp"

namespace korvell::connectors {

namespace json = platform::json;

// A declared method: its catalogue record and its wiring, both borrowed from
// the process-wide declaration.
struct MethodBinding {
  const CatalogMethod* method = nullptr;
  const MethodWiring* wiring = nullptr;
  const ResultExtraction* extraction = nullptr;
};

using DeclarationAccessor = std::function<const ConnectorDeclaration*()>;
using connector_kit::ListPageToken;
using connector_kit::NextPage;

class DeclaredProvider : public connector_kit::DeclaredConnector {
 public:
  DeclaredProvider(std::string provider_id, DeclarationAccessor declaration,
                   std::optional<std::string> base_url_override);

  connector_kit::ProviderIdentity provider_identity() const override;
  std::vector<std::string> method_ids() const override;
  model::ModelResult<void> build_request(std::string_view method_id, const json::Value& inputs) const override;
  model::ModelResult<json::Value> effective_inputs(std::string_view method_id, const json::Value& inputs,
                                                   const std::optional<std::string>& instance_url) const override;
  model::ModelResult<json::Value> checked_inputs(std::string_view method_id, const json::Value& inputs) const override;
  model::ModelResult<void> test_connection(std::string_view credential,
                                           const connector_kit::ProviderHttp& transport) const override;
  model::ModelResult<connector_kit::ProviderRequest> full_request(std::string_view method_id,
                                                                  const json::Value& inputs) const override;
  model::ModelResult<json::Value> result_from_answer(std::string_view method_id, std::uint16_t status,
                                                     const json::Value& answer) const override;
  model::ModelResult<json::Value> checked_result_from_answer(std::string_view method_id, std::uint16_t status,
                                                             const json::Value& answer,
                                                             const json::Value& inputs) const override;
  const connector_kit::DeclaredResult* result_contract(std::string_view method_id) const override;
  bool answer_outcome(std::string_view method_id, const json::Value& record) const override;
  model::ModelResult<NextPage> next_page_token(connector_kit::Pagination style, const ListPageToken& current,
                                               const json::Value& answer) const override;
  connector_kit::ProviderErrorClass declared_error_class(std::optional<std::uint16_t> status,
                                                         const json::Value* answer) const override;
  bool method_removed(std::string_view method_id) const override;

  // The shared method look-ups: "integration declaration", "integration
  // method"; the live one also "connector_method_removed".
  model::ModelResult<MethodBinding> find_method(std::string_view method_id) const;
  model::ModelResult<MethodBinding> find_live_method(std::string_view method_id) const;

  const std::string& provider_id() const { return provider_id_; }
  const ConnectorDeclaration* declaration() const { return declaration_(); }

 protected:
  // Runs before the path is filled; a refusal ends the build.
  virtual model::ModelResult<void> check_input(std::string_view method_id, const json::Value& inputs) const;
  // None: no opinion, the declared fields make the query and the body. A
  // value (JSON null included) is the whole body and no declared field is
  // walked; null sends no body at all.
  virtual model::ModelResult<std::optional<json::Value>> build_body(std::string_view method_id,
                                                                    const json::Value& inputs) const;
  // Fixed pairs sent after the declared headers.
  virtual std::vector<std::pair<std::string, std::string>> request_headers() const;
  virtual model::ModelResult<void> check_answer(std::string_view method_id, std::uint16_t status,
                                                const json::Value& answer) const;
  // None: the declared extraction makes the output record.
  virtual model::ModelResult<std::optional<json::Value>> shape_answer(std::string_view method_id, std::uint16_t status,
                                                                      const json::Value& answer) const;
  // None: the declared pagination decides.
  virtual model::ModelResult<std::optional<NextPage>> next_page(connector_kit::Pagination style,
                                                                const ListPageToken& current,
                                                                const json::Value& answer) const;

  // The base address: the override, else the declared "base_url".
  std::string base_url(const ConnectorDeclaration& declaration) const;

 private:
  std::string provider_id_;
  DeclarationAccessor declaration_;
  std::optional<std::string> base_url_override_;
};

// A provider's next-page cursor text as a Cursor token: trimmed, 1 to 1024
// bytes, no byte below 0x20 and no 0x7F; else invalid "list import cursor".
model::ModelResult<ListPageToken> cursor_token_from_text(std::string_view text);

// "list import page" for Page 0; "list import cursor" for a cursor that is
// not 1 to 1024 bytes, holds a control byte or changes when trimmed; "list
// import offset" for a page size outside 1..500 or an overflowing end.
model::ModelResult<void> check_list_page_token(const ListPageToken& token);

}  // namespace korvell::connectors
