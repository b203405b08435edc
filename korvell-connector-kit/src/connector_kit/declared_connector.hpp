// DeclaredConnector: the code side of one declared provider, shared between
// the catalogue and its callers. Each provider's implementation answers for
// the methods it declares. Implementations hold no mutable state, so one
// shared instance serves every thread.
#pragma once

#include <string_view>

#include "connector_kit/outcome_class.hpp"

namespace korvell::connector_kit {

// The declared result of a method (the declaration's "results" entry that
// the method names): what kind of answer it gives.
struct DeclaredResult {
  ResultCapability capability = ResultCapability::Record;
};

class DeclaredConnector {
 public:
  virtual ~DeclaredConnector() = default;
  // The declared result of the method, or null when the method declares none
  // (or the provider has no such method). Lives as long as the connector.
  virtual const DeclaredResult* declared_result(std::string_view method_id) const = 0;
};

}  // namespace korvell::connector_kit
