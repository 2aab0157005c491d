#include "platform/process/fault_trap.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <new>

#include "platform/process/handler_state.h"
#include "platform/process/standard_streams.h"

namespace vendol {
namespace {

FaultReportState& State() { return Handlers().fault; }

void Put(const char* text, size_t length) { WriteAll(State().reportFd, std::string_view(text, length)); }

void WriteText(const char* text) { Put(text, std::strlen(text)); }

void WriteNumber(unsigned long value, unsigned base) {
  char digits[32];
  size_t n = 0;
  do {
    digits[n++] = "0123456789abcdef"[value % base];
    value /= base;
  } while (value != 0 && n < sizeof digits);
  char out[32];
  for (size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
  Put(out, n);
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "segmentation fault";
    case SIGBUS: return "bus error";
    case SIGFPE: return "arithmetic fault";
    case SIGILL: return "illegal instruction";
    case SIGABRT: return "abort";
    default: return "fatal signal";
  }
}

void RemoveTempFiles() {
  FaultReportState& state = State();
  if (state.haveTempFiles == 0) return;
  state.haveTempFiles = 0;
  for (size_t i = 0; i < 2; ++i) {
    if (state.tempFiles[i][0] != '\0' && state.tempDirectories[i] >= 0) {
      ::unlinkat(state.tempDirectories[i], state.tempFiles[i], 0);
    }
  }
}

void WriteReport(int number, const char* what, const void* address) {
  const FaultReportState& state = State();
  if (::isatty(state.reportFd)) WriteText("\x1b[0m\x1b[H\x1b[2J");  // the start-up text mode, cleared
  Put(state.bugReportText, state.bugReportLength);
  WriteText("Fault ");
  WriteNumber(static_cast<unsigned long>(number), 10);
  WriteText(": ");
  WriteText(what);
  if (address != nullptr) {
    WriteText(" at address 0x");
    WriteNumber(reinterpret_cast<unsigned long>(address), 16);
  }
  WriteText(" while ");
  WriteText(state.place);
  WriteText(".\n");
}

// What the fault means for the operator and what to do: a fault of the host's (an
// output that cannot be written, memory gone, a colour file that cannot be read) is
// the operator's to mend; any other is a bug of the program.
const char* FaultAdvice(int number) {
  switch (number) {
    case kFaultConsole:
      return "standard output or the terminal could not be written (a full disk, /dev/full, a closed pipe or "
             "terminal): give the run an output it can write";
    case kFaultColourFile: return "the colour file VENDOL.CLR exists but cannot be read: let the run's user read it, or "
                                  "remove it";
    case kFaultNoMemory: return "memory ran out: free memory, or raise the run's memory limit (ulimit -v)";
    default: return "this is a bug of the program: report it with the lines above";
  }
}

// The line on standard error that every exit code but 0 and 1 comes with. The
// base in progress is whole either way: before its replace was begun its
// temporary files were just removed, and from then on its replace record answers.
void WriteOperatorLine(int number) {
  FaultReportState& state = State();
  state.reportFd = STDERR_FILENO;
  WriteText("vendol: the run ended on fault ");
  WriteNumber(static_cast<unsigned long>(number), 10);
  WriteText(" while ");
  WriteText(state.place);
  WriteText(": ");
  WriteText(FaultAdvice(number));
  WriteText("; every base is whole: one in progress keeps its old files, or, where its replace had begun, the "
            "next run finishes it\n");
}

// A fatal signal ends the process by that same signal, with its default action
// back in place, so that a core dump or a sanitizer still sees it and the shell
// still reads 128 + N; every other fault ends with its number.
[[noreturn]] void End(int number) {
  const int signal = number - kFaultSignalBase;
  if (signal > 0) {
    struct sigaction fallBack {};
    fallBack.sa_handler = SIG_DFL;
    sigemptyset(&fallBack.sa_mask);
    ::sigaction(signal, &fallBack, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
  }
  _exit(number);
}

[[noreturn]] void Report(int number, const char* what, const void* address) {
  FaultReportState& state = State();
  if (state.reporting.exchange(true)) End(number);  // a fault inside the report itself
  RemoveTempFiles();
  if (state.terminalRestorer != nullptr) state.terminalRestorer();
  // Standard output that cannot be written is no place for the report; one that
  // is not a terminal (cron, a file) may be thrown away, so standard error gets a
  // copy.
  const bool toTerminal = ::isatty(STDOUT_FILENO) == 1;
  state.reportFd = number == kFaultConsole ? STDERR_FILENO : STDOUT_FILENO;
  WriteReport(number, what, address);
  if (!toTerminal && state.reportFd == STDOUT_FILENO) {
    state.reportFd = STDERR_FILENO;
    WriteReport(number, what, address);
  }
  WriteOperatorLine(number);
  End(number);
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
  // Only a fault the processor raised has an address; a signal sent by kill or
  // raise (si_code <= 0) has none worth printing.
  const bool hasAddress = (signal == SIGSEGV || signal == SIGBUS || signal == SIGFPE || signal == SIGILL) &&
                          info != nullptr && info->si_code > 0;
  Report(kFaultSignalBase + signal, SignalName(signal), hasAddress && info != nullptr ? info->si_addr : nullptr);
}

// std::terminate without an exception in flight: nothing in the program calls it
// itself, rethrows outside a handler or starts a thread, but the C++ runtime calls
// it so when it cannot get the memory for an exception it is to throw. That is
// std::bad_alloc with memory gone, its reserve for that case included (under a
// tight address-space limit the runtime cannot even set the reserve aside at
// start-up): memory exhausted, like a std::bad_alloc nobody catches.
[[noreturn]] void OnTerminate() {
  int number = kFaultNoMemory;
  const char* what = "memory exhausted";
  if (std::exception_ptr pending = std::current_exception()) {
    try {
      std::rethrow_exception(pending);
    } catch (const std::bad_alloc&) {
    } catch (...) {
      number = kFaultException;
      what = "unhandled exception";
    }
  }
  Report(number, what, nullptr);
}

}  // namespace

void InstallFaultTraps() {
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) ::sigaction(signal, &action, nullptr);
  std::set_terminate(OnTerminate);
}

void SetBugReport(std::string_view bugReport) {
  FaultReportState& state = State();
  state.bugReportLength = 0;  // a fault while it is copied prints none of it
  // The fences keep the compiler from moving the copy across the length's stores.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  const size_t length = bugReport.size() < sizeof state.bugReportText ? bugReport.size() : sizeof state.bugReportText;
  std::memcpy(state.bugReportText, bugReport.data(), length);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  state.bugReportLength = length;
}

namespace {

DirectoryOpener directoryOpener = nullptr;

// The directories' descriptors go once no handler can look at them.
void CloseTempDirectories(FaultReportState& state) {
  for (int& fd : state.tempDirectories) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace

void SetDirectoryOpenerForFault(DirectoryOpener opener) { directoryOpener = opener; }

void NameTempFilesForFault(const std::string& indexPath, const std::string& textPath) {
  FaultReportState& state = State();
  FillWhileInvalid(state.haveTempFiles, [&] {
    CloseTempDirectories(state);
    const std::string* paths[] = {&indexPath, &textPath};
    for (size_t i = 0; i < 2; ++i) {
      const size_t slash = paths[i]->rfind('/');
      const std::string name = slash == std::string::npos ? *paths[i] : paths[i]->substr(slash + 1);
      state.tempDirectories[i] = directoryOpener != nullptr ? directoryOpener(*paths[i]) : -1;
      const size_t length = name.size() < sizeof state.tempFiles[i] ? name.size() : 0;  // too long: kept
      std::memcpy(state.tempFiles[i], name.data(), length);
      state.tempFiles[i][length] = '\0';
    }
  });
}

void ForgetTempFilesAtFault() {
  FaultReportState& state = State();
  state.haveTempFiles = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  CloseTempDirectories(state);
}

void SetFaultPlace(const char* place) { State().place = place; }

void SetTerminalRestorer(void (*restorer)()) { State().terminalRestorer = restorer; }

void ReportFault(int number, const char* what) { Report(number, what, nullptr); }

}  // namespace vendol
