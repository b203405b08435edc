#include "model/validation/registrable_domain.hpp"

#include <libpsl.h>

namespace korvell::model {

namespace {

// The newer of the system's list and the copy built into libpsl, loaded once.
const psl_ctx_t* suffix_list() {
  static const psl_ctx_t* const list = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest != nullptr ? latest : psl_builtin();
  }();
  return list;
}

}  // namespace

std::optional<std::string> registrable_domain(std::string_view host) {
  while (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty()) return std::nullopt;
  std::string name;
  name.reserve(host.size());
  for (char c : host) {
    if (c == '\0') return std::nullopt;
    name.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
  }
  const psl_ctx_t* list = suffix_list();
  if (list == nullptr) return std::nullopt;
  const char* found = psl_registrable_domain(list, name.c_str());
  if (found == nullptr) return std::nullopt;
  return std::string(found);
}

}  // namespace korvell::model
