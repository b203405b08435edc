// DeclaredConnector: the code side of one declared provider, through which
// enrichment runs, list imports, connection tests and agent tools reach it.
// One object per provider, immutable and shared by every thread. The kit
// defines the interface; the declared providers implement it.
//
// The operations, in their fixed order, with the second set of names that
// the providers' own documentation uses for the same slots:
//   0 provider_identity            provider_identity
//   1 method_ids                   method_catalog
//   2 published_input_schema       provider_input_schema
//   3 prepare_request              check_method_call
//   4 build_request                check_method_call_declared
//   5 effective_inputs             inputs_with_instance_url
//   6 checked_inputs               dispatch_inputs
//   7 instance_connection          check_instance_credential
//   8 test_connection              test_connection
//   9 full_request                 build_method_request
//  10 result_from_answer           extract_result
//  11 checked_result_from_answer   extract_named_result
//  12 stored_omissions             omitted_answer_paths
//  13 result_contract              method_result
//  14 preferred_body_keys          winning_result_keys
//  15 answer_outcome               answer_not_found
//  16 next_page_token              next_page_token
//  17 declared_error_class         classify_error_response
//  18 method_removed               method_removed
//  19 error_class_from_answer      error_reason_code
//  20 error_message_from_answer    error_body_detail
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "connector_kit/http/provider_http.hpp"
#include "connector_kit/outcome_class.hpp"
#include "connector_kit/provider_error_class.hpp"
#include "connector_kit/secret_text.hpp"
#include "model/model_error.hpp"
#include "platform/json/value.hpp"

namespace korvell::connector_kit {

// One outgoing request of a declared method, built without its credential;
// the caller places the credential (apply_provider_auth) and sends it.
using ProviderRequest = ProviderHttpRequest;

// One test of a result rule, on the value at the rule's pointer. In a
// declaration "equals" and "is" are objects, the others bare names.
struct RuleEquals {
  std::string text;
  bool operator==(const RuleEquals&) const = default;
};
struct RuleIs {
  bool value = false;
  bool operator==(const RuleIs&) const = default;
};
enum class RuleCheck : std::uint8_t { Blank, Present, Filled, Zero, Any };
using RuleTest = std::variant<RuleEquals, RuleIs, RuleCheck>;

struct ResultRule {
  std::string at;  // JSON pointer into the answer
  RuleTest test;
  OutcomeClass outcome = OutcomeClass::Unknown;
  bool billable = false;
  bool operator==(const ResultRule&) const = default;
};

// A field of the display object: the answer's value at `from`, under `to`.
struct ResultField {
  std::string to;
  std::string from;
  bool operator==(const ResultField&) const = default;
};

// A text that must stand at a pointer of an answer.
struct AnswerMatch {
  std::string at;
  std::string equals;
  bool operator==(const AnswerMatch&) const = default;
};

// An error status (300 to 599) whose answer still settles the row with a
// class, optionally only when the answer carries a code.
struct SettledAnswer {
  std::uint16_t status = 0;
  std::optional<AnswerMatch> code;
  OutcomeClass outcome = OutcomeClass::Unknown;
  bool operator==(const SettledAnswer&) const = default;
};

// The declared result a method names: what kind of answer it gives, which
// of its values the result cell shows, and how its outcome class is decided.
struct DeclaredResult {
  ResultCapability capability = ResultCapability::Record;
  std::vector<ResultField> fields;
  std::vector<ResultRule> rules;
  std::vector<SettledAnswer> settled;
  std::string source;  // where the contract's facts come from
  bool operator==(const DeclaredResult&) const = default;
};

// The position of a list import.
struct PageNumber {
  std::uint32_t page = 1;  // the first page is 1
  bool operator==(const PageNumber&) const = default;
};
struct PageCursor {
  std::string cursor;
  bool operator==(const PageCursor&) const = default;
};
struct PageOffset {
  std::uint64_t offset = 0;
  std::uint32_t page_size = 0;
  bool operator==(const PageOffset&) const = default;
};
using ListPageToken = std::variant<PageNumber, PageCursor, PageOffset>;
struct EndOfList {
  bool operator==(const EndOfList&) const = default;
};
using NextPage = std::variant<ListPageToken, EndOfList>;

// A method's paging style: its catalogue byte.
enum class Pagination : std::uint8_t { None, Cursor, Page, Offset };

struct ProviderIdentity {
  std::string provider_id;
  bool may_resend = false;  // the declaration's "resend" is "until_received"
  bool operator==(const ProviderIdentity&) const = default;
};

class DeclaredConnector {
 public:
  virtual ~DeclaredConnector() = default;

  virtual ProviderIdentity provider_identity() const = 0;
  // The ids of the methods the provider implements, in declaration order.
  virtual std::vector<std::string> method_ids() const = 0;
  virtual std::optional<platform::json::Value> published_input_schema(std::string_view method_id) const;
  // By default the dry build itself.
  virtual model::ModelResult<void> prepare_request(std::string_view method_id,
                                                   const platform::json::Value& inputs) const;
  // The dry build: every check of full_request that the inputs decide.
  virtual model::ModelResult<void> build_request(std::string_view method_id,
                                                 const platform::json::Value& inputs) const = 0;
  virtual model::ModelResult<platform::json::Value> effective_inputs(
      std::string_view method_id, const platform::json::Value& inputs,
      const std::optional<std::string>& instance_url) const = 0;
  virtual model::ModelResult<platform::json::Value> checked_inputs(std::string_view method_id,
                                                                   const platform::json::Value& inputs) const = 0;
  // The stored credential text of an entered connection; by default invalid
  // "provider takes no connection".
  virtual model::ModelResult<SecretText> instance_connection(std::string_view entered) const;
  // Sends the provider's connection test through the caller's transport.
  virtual model::ModelResult<void> test_connection(std::string_view credential,
                                                   const ProviderHttp& transport) const = 0;
  virtual model::ModelResult<ProviderRequest> full_request(std::string_view method_id,
                                                           const platform::json::Value& inputs) const = 0;
  virtual model::ModelResult<platform::json::Value> result_from_answer(std::string_view method_id, std::uint16_t status,
                                                                       const platform::json::Value& answer) const = 0;
  virtual model::ModelResult<platform::json::Value> checked_result_from_answer(
      std::string_view method_id, std::uint16_t status, const platform::json::Value& answer,
      const platform::json::Value& inputs) const = 0;
  // JSON pointers ("*" for every element) of answer parts that may be
  // dropped; none by default.
  virtual std::vector<std::string> stored_omissions() const;
  // The method's declared result, or null; lives as long as the connector.
  virtual const DeclaredResult* result_contract(std::string_view method_id) const = 0;
  virtual std::vector<std::pair<std::string, std::optional<std::string>>> preferred_body_keys() const;
  // True when the output record is a miss.
  virtual bool answer_outcome(std::string_view method_id, const platform::json::Value& record) const = 0;
  virtual model::ModelResult<NextPage> next_page_token(Pagination style, const ListPageToken& current,
                                                       const platform::json::Value& answer) const = 0;
  virtual ProviderErrorClass declared_error_class(std::optional<std::uint16_t> status,
                                                  const platform::json::Value* answer) const = 0;
  virtual bool method_removed(std::string_view method_id) const = 0;
  // The provider's own error code and explanation of a refused call; none
  // by default.
  virtual std::optional<std::string> error_class_from_answer(std::uint16_t status,
                                                             const platform::json::Value& answer) const;
  virtual std::optional<std::string> error_message_from_answer(std::uint16_t status,
                                                               const platform::json::Value& answer) const;
};

}  // namespace korvell::connector_kit
