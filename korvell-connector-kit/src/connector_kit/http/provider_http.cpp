#include "connector_kit/http/provider_http.hpp"

namespace korvell::connector_kit {

void wipe_json(platform::json::Value& value) {
  switch (value.kind()) {
    case platform::json::Kind::String:
      wipe_string(value.as_string());
      break;
    case platform::json::Kind::Array:
      for (auto& element : value.as_array()) wipe_json(element);
      break;
    case platform::json::Kind::Object:
      for (auto& [name, member] : value.as_object()) {
        wipe_string(name);
        wipe_json(member);
      }
      break;
    default:
      break;
  }
}

ProviderHttpRequest::~ProviderHttpRequest() {
  if (auto* json = std::get_if<platform::json::Value>(&body)) wipe_json(*json);
}

}  // namespace korvell::connector_kit
