#pragma once
// The pending I/O failure: set by any failing file operation, reported and cleared
// by the next test. The one process-wide mutable state of the program.
namespace vendol {

// True when a file operation since the last test failed; clears the failure.
bool LastIoFailed();
// Marks the pending failure; called by the file layer.
void SetIoFailed();

}  // namespace vendol
