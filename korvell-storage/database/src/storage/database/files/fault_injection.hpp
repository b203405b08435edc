// Points where tests make a multi-step file operation stop as if the process
// had died there, to check that the next open finishes or rolls back the
// work without losing data. Armed per thread; disarmed after it fires.
#pragma once

namespace korvell::storage {

enum class FaultPoint {
  ConversionAfterExport,     // the encrypted copy is written, nothing moved yet
  ConversionAfterMoveAside,  // the plaintext file moved to its backup name
  ConversionAfterInstall,    // the encrypted file is in place, the backup not yet destroyed
  MigrationAfterBackup,      // the pre-migration backup is written, the migration not started
};

void arm_fault(FaultPoint point);
void disarm_faults();
// True once when the point is armed on this thread.
bool fault_fires(FaultPoint point);

}  // namespace korvell::storage
