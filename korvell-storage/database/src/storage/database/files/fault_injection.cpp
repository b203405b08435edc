#include "storage/database/files/fault_injection.hpp"

#include <optional>

namespace korvell::storage {

namespace {
thread_local std::optional<FaultPoint> armed;
}

void arm_fault(FaultPoint point) { armed = point; }
void disarm_faults() { armed.reset(); }

bool fault_fires(FaultPoint point) {
  if (armed != point) return false;
  armed.reset();
  return true;
}

}  // namespace korvell::storage
