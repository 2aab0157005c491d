#pragma once
// Every handler of the process, installed once, first thing in main: the fault
// traps (fatal signals, std::terminate), Ctrl-C switched off, the termination
// requests and the job-control signals. The lease-break signal is the one added
// later, with the first lease (file_lease.h).
//
// What the handlers touch, each kept beside its handler and all of it written only
// in ways a handler may (flags of sig_atomic_t, fixed buffers filled beforehand):
//   fault_trap.cpp       the bug report text, the temporary files to remove, the
//                        descriptor the report goes to, whether a report is under way
//   terminal_restore.cpp the full-screen and input modes to give back
//   run_signals.cpp      one flag for termination requests, one for job control
//   file_lease.cpp       the leased descriptors, the breaks asked for, whether
//                        breaks are held
namespace vendol {

void InstallProcessHandlers();

}  // namespace vendol
