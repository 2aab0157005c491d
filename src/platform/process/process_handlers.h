#pragma once
// Every handler of the process, installed once, first thing in main: the fault
// traps (fatal signals, std::terminate), Ctrl-C switched off, the termination
// requests and the job-control signals. The stop from the terminal is caught only
// while a base is held (run_signals.h). The lease-break signal is the one added
// later, with the first lease (files/file_lease.h).
//
// What the handlers touch is one HandlerState (handler_state.h), defined in
// process_handlers.cpp and reached through Handlers(): the only mutable state of
// static storage in the program. It stays there because a handler has no other way
// to reach it: a signal or std::terminate arrives without arguments, and an exit
// handler runs after main's objects are gone. It holds:
//   fault      the bug report text, the place for the fault line, the terminal
//              restorer, whether a report is under way, the temporary files to
//              remove, the descriptor the report goes to (fault_trap.cpp)
//   terminal   the full-screen and input modes to give back, and whether the
//              input modes' exit handler is registered
//              (terminal/terminal_restore.cpp, terminal/keyboard.cpp)
//   signals    one flag for termination requests, one for job control, and
//              whether a stop waits for the base held (run_signals.cpp)
//   leases     the leased descriptors, the breaks asked for, whether breaks are
//              held, the lease signal (files/file_lease.cpp)
namespace vendol {

void InstallProcessHandlers();

}  // namespace vendol
