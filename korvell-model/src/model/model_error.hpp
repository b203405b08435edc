// ModelError: the one error of the record model and the local workspace
// store. Every check and every storage operation returns its result or one of
// these 24 kinds. Each kind has a fixed one-line message (what users and agents
// see) and three kinds add a longer explanation. The kinds, their order and
// their texts are stable: other layers map them to user error codes, tool
// errors and run outcome codes, and sync logs the kind name.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace korvell::model {

// Where a provider call failed in transport. The code text is both the
// message and the stored form of a run outcome.
enum class ProviderTransportFailure : std::uint8_t {
  PreDispatchDns,
  PreDispatchConnect,
  PreDispatchCancelled,
  PostDispatchTimeout,
  PostDispatchIo,
  PostDispatchCancelled,
  ResponseTooLarge,
  InvalidSuccessBody,
  UnknownAmbiguous,
};

std::string_view provider_transport_failure_code(ProviderTransportFailure failure);
// Exact, case-sensitive match of a stored code text.
std::optional<ProviderTransportFailure> parse_provider_transport_failure(std::string_view code);

// A column that reads a field (FieldInUse, UpstreamNotRun).
struct FieldColumnRef {
  std::string field_id;
  std::string label;
  bool operator==(const FieldColumnRef&) const = default;
};

// The two reasons with which a Kit refuses a change.
inline constexpr std::string_view kKitOwnsColumnReason = "This column belongs to a Kit. Detach the Kit to edit it.";
inline constexpr std::string_view kKitReadsFieldReason = "A Kit reads this field. Remap or detach the Kit first.";

// The InvalidValue subject whose message is a sentence of its own.
inline constexpr std::string_view kCustomHttpKeyOriginSubject = "custom http key origin";

class ModelError {
 public:
  // Payloads, one per kind, declared in kind order. Subjects, the missing
  // input and the Kit reason are fixed texts chosen by the raising code.
  struct EmptyId {
    std::string subject;
    bool operator==(const EmptyId&) const = default;
  };
  struct EmptyValue {
    std::string subject;
    bool operator==(const EmptyValue&) const = default;
  };
  struct InvalidValue {
    std::string subject;
    bool operator==(const InvalidValue&) const = default;
  };
  struct InvalidFormulaExpression {
    std::string reason;
    bool operator==(const InvalidFormulaExpression&) const = default;
  };
  struct InvalidJsonCell {
    std::string path;  // a JSON path beginning with "$"
    std::string reason;
    bool operator==(const InvalidJsonCell&) const = default;
  };
  struct InvalidSchemaVersion {
    std::uint32_t expected = 0;
    std::uint32_t actual = 0;
    bool operator==(const InvalidSchemaVersion&) const = default;
  };
  struct SchemaTooNew {
    std::uint32_t db_version = 0;
    std::uint32_t supported = 0;
    bool operator==(const SchemaTooNew&) const = default;
  };
  struct StorageFailed {
    bool operator==(const StorageFailed&) const = default;
  };
  struct ProviderTransport {
    ProviderTransportFailure failure = ProviderTransportFailure::UnknownAmbiguous;
    bool operator==(const ProviderTransport&) const = default;
  };
  struct StorageRecoveryRequired {
    bool operator==(const StorageRecoveryRequired&) const = default;
  };
  struct IntegrationParameterMismatch {
    bool operator==(const IntegrationParameterMismatch&) const = default;
  };
  struct IntegrationSpendCapExceeded {
    bool operator==(const IntegrationSpendCapExceeded&) const = default;
  };
  struct AuthorizationRevoked {
    bool operator==(const AuthorizationRevoked&) const = default;
  };
  struct CloudOnlyCredential {
    bool operator==(const CloudOnlyCredential&) const = default;
  };
  struct EntropyUnavailable {
    bool operator==(const EntropyUnavailable&) const = default;
  };
  struct ParentMismatch {
    std::optional<std::string> expected_parent_id;
    std::optional<std::string> actual_parent_id;
    bool operator==(const ParentMismatch&) const = default;
  };
  struct UnknownChoice {
    std::string name;                // the refused text, trimmed
    std::vector<std::string> valid;  // the field's choice names in list order
    bool operator==(const UnknownChoice&) const = default;
  };
  struct FieldInUse {
    std::vector<FieldColumnRef> columns;
    bool operator==(const FieldInUse&) const = default;
  };
  struct FieldLabelTaken {
    std::string field_id;  // the field that already bears the label
    bool operator==(const FieldLabelTaken&) const = default;
  };
  struct UpstreamNotRun {
    std::vector<FieldColumnRef> columns;
    bool operator==(const UpstreamNotRun&) const = default;
  };
  struct MissingInput {
    std::string input;
    std::string step;
    bool operator==(const MissingInput&) const = default;
  };
  struct UnresolvedName {
    std::string name;
    std::vector<std::string> candidates;
    bool operator==(const UnresolvedName&) const = default;
  };
  struct InvalidArgument {
    std::optional<std::string> argument;
    std::string reason;
    bool operator==(const InvalidArgument&) const = default;
  };
  struct Kit {
    std::string reason;  // kKitOwnsColumnReason or kKitReadsFieldReason
    std::string kit;     // the Kit's name
    bool operator==(const Kit&) const = default;
  };

  enum class Kind : std::uint8_t {
    EmptyId,
    EmptyValue,
    InvalidValue,
    InvalidFormulaExpression,
    InvalidJsonCell,
    InvalidSchemaVersion,
    SchemaTooNew,
    StorageFailed,
    ProviderTransport,
    StorageRecoveryRequired,
    IntegrationParameterMismatch,
    IntegrationSpendCapExceeded,
    AuthorizationRevoked,
    CloudOnlyCredential,
    EntropyUnavailable,
    ParentMismatch,
    UnknownChoice,
    FieldInUse,
    FieldLabelTaken,
    UpstreamNotRun,
    MissingInput,
    UnresolvedName,
    InvalidArgument,
    Kit,
  };

  using Payload =
      std::variant<EmptyId, EmptyValue, InvalidValue, InvalidFormulaExpression, InvalidJsonCell, InvalidSchemaVersion,
                   SchemaTooNew, StorageFailed, ProviderTransport, StorageRecoveryRequired,
                   IntegrationParameterMismatch, IntegrationSpendCapExceeded, AuthorizationRevoked, CloudOnlyCredential,
                   EntropyUnavailable, ParentMismatch, UnknownChoice, FieldInUse, FieldLabelTaken, UpstreamNotRun,
                   MissingInput, UnresolvedName, InvalidArgument, Kit>;

  // Implicit from any payload, so `return std::unexpected(ModelError::StorageFailed{});`
  // and `ModelError e = ModelError::InvalidValue{"field"};` both work.
  template <typename P>
  requires std::is_constructible_v<Payload, P&&> &&
      (!std::is_same_v<std::remove_cvref_t<P>, ModelError>)ModelError(P&& payload)
      : payload_(std::forward<P>(payload)) {}

  static ModelError empty_id(std::string subject) { return EmptyId{std::move(subject)}; }
  static ModelError empty_value(std::string subject) { return EmptyValue{std::move(subject)}; }
  static ModelError invalid_value(std::string subject) { return InvalidValue{std::move(subject)}; }
  static ModelError storage_failed() { return StorageFailed{}; }
  static ModelError entropy_unavailable() { return EntropyUnavailable{}; }
  static ModelError invalid_formula(std::string reason) { return InvalidFormulaExpression{std::move(reason)}; }
  static ModelError invalid_json_cell(std::string path, std::string reason) {
    return InvalidJsonCell{std::move(path), std::move(reason)};
  }

  Kind kind() const { return static_cast<Kind>(payload_.index()); }
  const Payload& payload() const { return payload_; }
  template <typename P>
  const P* get_if() const {
    return std::get_if<P>(&payload_);
  }
  template <typename P>
  bool is() const {
    return std::holds_alternative<P>(payload_);
  }

  // The subject of EmptyId, EmptyValue and InvalidValue; empty for other kinds.
  std::string_view subject() const;

  // The one-line message (the Display text).
  std::string message() const;
  std::string to_string() const { return message(); }
  // The longer explanation of FieldInUse, UpstreamNotRun and Kit (not with an
  // empty Kit name); none for every other kind.
  std::optional<std::string> detail() const;
  // The stable name in logs: the subject for EmptyId, EmptyValue and
  // InvalidValue, the kind name for the others.
  std::string kind_name() const;

  bool operator==(const ModelError&) const = default;

 private:
  Payload payload_;
};

// The name of a kind as declared ("SchemaTooNew").
std::string_view model_error_kind_name(ModelError::Kind kind);

inline std::string model_error_display(const ModelError& e) { return e.message(); }
inline std::optional<std::string> model_error_detail(const ModelError& e) { return e.detail(); }

template <typename T>
using ModelResult = std::expected<T, ModelError>;

}  // namespace korvell::model
