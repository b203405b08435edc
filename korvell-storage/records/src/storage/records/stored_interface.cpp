#include "storage/records/stored_interface.hpp"

#include "contract/interface/document_writer.hpp"
#include "platform/json/write.hpp"

namespace korvell::storage {

std::expected<void, std::string> serialize_interface(const contract::Interface& document, std::string& out) {
  contract::WriteResult written = contract::write_interface_document(document);
  if (!written) return std::unexpected(std::move(written.error()));
  platform::json::write_to(out, *written);
  return {};
}

model::ModelResult<std::string> sync_interface_document(const contract::Interface& document) {
  std::string text;
  if (!serialize_interface(document, text)) return std::unexpected(model::ModelError::invalid_value("interface"));
  if (text.size() > kMaxSyncInterfaceBytes) {
    return std::unexpected(model::ModelError::invalid_value("sync payload json"));
  }
  return text;
}

}  // namespace korvell::storage
