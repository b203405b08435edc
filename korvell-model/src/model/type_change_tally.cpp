#include "model/type_change_tally.hpp"

namespace korvell::model {

void type_change_tally_add(TypeChangeTally& tally, std::string record_id, const CellValue& stored,
                           const CellCoercion& outcome) {
  if (std::holds_alternative<CellCoercion::Empty>(outcome.outcome)) {
    ++tally.emptied;
    return;
  }
  const bool failed = std::holds_alternative<CellCoercion::NotConvertible>(outcome.outcome);
  auto& count = failed ? tally.not_convertible : tally.converted;
  auto& samples = failed ? tally.failed_samples : tally.converted_samples;
  ++count;
  if (samples.size() < kTypeChangeSamples) samples.push_back({std::move(record_id), stored, outcome});
}

TypeChangePreview type_change_tally_finish(TypeChangeTally tally) {
  TypeChangePreview preview;
  preview.samples = std::move(tally.failed_samples);
  for (auto& sample : tally.converted_samples) {
    if (preview.samples.size() >= kTypeChangeSamples) break;
    preview.samples.push_back(std::move(sample));
  }
  preview.converted = tally.converted;
  preview.not_convertible = tally.not_convertible;
  preview.emptied = tally.emptied;
  return preview;
}

}  // namespace korvell::model
