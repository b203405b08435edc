#include "connectors/key_test_outcome.hpp"

namespace korvell::connectors {

KeyTestOutcome key_test_outcome(std::uint16_t status, const platform::json::Value& body) {
  if (status >= 200 && status <= 299) return KeyTestOutcome::Accepted;
  if (status == 401 || status == 403) return KeyTestOutcome::Rejected;
  if (status == 429) return KeyTestOutcome::RateLimited;
  if (status == 400) {
    const platform::json::Value* code = body.get("error_code");
    if (code != nullptr && code->is_string() && code->as_string() == "INVALID_API_KEY") return KeyTestOutcome::Rejected;
  }
  return KeyTestOutcome::Failed;
}

}  // namespace korvell::connectors
