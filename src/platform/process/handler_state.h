#pragma once
// Every handler of the process, installed once, first thing in main: the fault
// traps (fatal signals, std::terminate), Ctrl-C switched off, the termination
// requests and the job-control signals. The stop from the terminal is caught only
// while a base is held (run_signals.h). The lease-break signal is the one added
// later, with the first lease (files/file_lease.h).
//
// What the handlers touch is one HandlerState (below), defined in
// handler_state.cpp and reached through Handlers(): the only mutable state of
// static storage in the program. It stays there because a handler has no other way
// to reach it: a signal or std::terminate arrives without arguments, and an exit
// handler runs after main's objects are gone. It holds:
//   fault      the bug report text, the place for the fault line, the terminal
//              restorer, whether a report is under way, the temporary files to
//              remove, the descriptor the report goes to (fault_trap.cpp)
//   terminal   the full-screen and input modes to give back, and whether the
//              input modes' exit handler is registered
//              (terminal/terminal.cpp, terminal/keyboard.cpp)
//   signals    one flag for termination requests, one for job control, and
//              whether a stop waits for the base held (run_signals.cpp)
//   leases     the leased descriptors, the breaks asked for, whether breaks are
//              held, the lease signal (files/file_lease.cpp)
//
// HandlerState is everything a handler of the process reads or writes, in one
// object of static storage (handler_state.cpp). A handler may run between any
// two instructions of the program, so every field is of a kind it may touch: a
// flag of volatile sig_atomic_t or a lock-free atomic, a buffer or value filled in
// before the flag that makes it valid is set, a pointer set before the handler can
// run. The object is initialised at compile time and never destroyed, so a handler
// finds it whole from the first instruction to the last exit handler.
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

namespace vendol {

void InstallProcessHandlers();

// The fault traps (fault_trap.cpp).
struct FaultReportState {
  char bugReportText[2048] = {};  // copied in beforehand: a handler cannot allocate
  size_t bugReportLength = 0;     // zero while the text is being copied
  const char* volatile place = "starting up";  // a string literal, for the fault line
  void (*volatile terminalRestorer)() = nullptr;  // async-signal-safe, set by the console
  std::atomic<bool> reporting{false};  // a fault inside the report ends at once
  // The names a fault removes, each in the directory it was made in, reached by
  // that directory's descriptor (O_RDONLY, for unlinkat): whatever has the
  // directory's name by the time of the fault may be another directory.
  char tempFiles[2][256] = {};       // empty where none, or where the directory could not be had
  int tempDirectories[2] = {-1, -1};
  volatile sig_atomic_t haveTempFiles = 0;  // set once both names are whole
  int reportFd = STDOUT_FILENO;  // where the report goes; written by the report only
};

// The terminal given back by the fault path (terminal/terminal.cpp,
// terminal/keyboard.cpp).
struct FullScreenState {
  volatile sig_atomic_t active = 0;  // set once the fields below are filled in
  int fd = -1;
  char leave[256] = {};  // the bytes that end the full screen
  size_t leaveLength = 0;
  termios modes{};  // the terminal modes from before the full screen
};

struct InputState {
  volatile sig_atomic_t changed = 0;  // set once the fields below are filled in
  int fd = -1;
  termios modes{};  // standard input's modes from before single keys
};

struct TerminalRestoreState {
  FullScreenState screen;
  InputState input;
  volatile sig_atomic_t restoreAtExit = 0;  // the input modes' exit handler is registered
};

// The run's signals (run_signals.cpp): their handlers only raise these flags.
struct RunSignalState {
  volatile sig_atomic_t terminationRequested = 0;
  volatile sig_atomic_t terminationArrived = 0;  // set by the first request, never cleared
  volatile sig_atomic_t jobControlChanged = 0;
  volatile sig_atomic_t stopRequested = 0;  // a stop arrived while a base was held
  bool stopsDeferred = false;  // the handler below is in place; run code only
  struct sigaction stopBefore {};  // SIGTSTP's action before it; run code only
};

// The write leases (files/file_lease.cpp); the table changes only with the signal
// blocked. How many leases can be held at once is the size of this table, so the
// constant lives here rather than in files/file_lease.h, which the process folder
// does not include.
constexpr int kMaxLeases = 4;
static_assert(kMaxLeases == 4, "the lease table's initialisers name every slot");
struct LeaseState {
  volatile sig_atomic_t fd[kMaxLeases] = {-1, -1, -1, -1};  // -1: a free slot
  volatile sig_atomic_t asked[kMaxLeases] = {0, 0, 0, 0};   // the break was asked for
  volatile sig_atomic_t holdBreaks = 0;  // note requests only; give nothing up yet
  int signal = 0;  // set once, before the first lease; blocked around every change
};

struct HandlerState {
  FaultReportState fault;
  TerminalRestoreState terminal;
  RunSignalState signals;
  LeaseState leases;
};

// The process's one HandlerState; async-signal-safe (no guard, no initialisation
// at the call).
HandlerState& Handlers();

// Fills the fields that `valid` guards while it is down, then raises it: a handler
// that arrives meanwhile finds the flag down and leaves the fields alone. The fences
// keep the compiler from moving the fields' stores across the flag's.
template <typename Fill>
void FillWhileInvalid(volatile sig_atomic_t& valid, Fill fill) {
  valid = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  fill();
  std::atomic_signal_fence(std::memory_order_seq_cst);
  valid = 1;
}

}  // namespace vendol
