#include "platform/fault_trap.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <new>

#include "platform/standard_streams.h"

namespace vendol {
namespace {

// Static storage only: everything here may be read from a signal handler.
char bugReportText[2048];
size_t bugReportLength = 0;
const char* volatile currentPlace = "starting up";
void (*volatile terminalRestorer)() = nullptr;
std::atomic<bool> reporting{false};
// The temporary files a fault removes; empty names when there are none.
char tempFiles[2][4096];
volatile sig_atomic_t haveTempFiles = 0;
int reportFd = STDOUT_FILENO;

void Put(const char* text, size_t length) { WriteAll(reportFd, std::string_view(text, length)); }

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
  if (haveTempFiles == 0) return;
  haveTempFiles = 0;
  for (const char* path : tempFiles) {
    if (path[0] != '\0') ::unlink(path);
  }
}

void WriteReport(int number, const char* what, const void* address) {
  if (::isatty(reportFd)) WriteText("\x1b[0m\x1b[H\x1b[2J");  // the start-up text mode, cleared
  Put(bugReportText, bugReportLength);
  WriteText("Fault ");
  WriteNumber(static_cast<unsigned long>(number), 10);
  WriteText(": ");
  WriteText(what);
  if (address != nullptr) {
    WriteText(" at address 0x");
    WriteNumber(reinterpret_cast<unsigned long>(address), 16);
  }
  WriteText(" while ");
  WriteText(currentPlace);
  WriteText(".\n");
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
  if (reporting.exchange(true)) End(number);  // a fault inside the report itself
  RemoveTempFiles();
  if (terminalRestorer != nullptr) terminalRestorer();
  // Standard output that cannot be written is no place for the report; one that
  // is not a terminal (cron, a file) may be thrown away, so standard error gets a
  // copy.
  const bool toTerminal = ::isatty(STDOUT_FILENO) == 1;
  reportFd = number == kFaultConsole ? STDERR_FILENO : STDOUT_FILENO;
  WriteReport(number, what, address);
  if (!toTerminal && reportFd == STDOUT_FILENO) {
    reportFd = STDERR_FILENO;
    WriteReport(number, what, address);
  }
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
  bugReportLength = 0;  // a fault while it is copied prints none of it
  const size_t length = bugReport.size() < sizeof bugReportText ? bugReport.size() : sizeof bugReportText;
  std::memcpy(bugReportText, bugReport.data(), length);
  bugReportLength = length;
}

void RemoveTempFilesAtFault(const std::string& indexPath, const std::string& textPath) {
  haveTempFiles = 0;
  const std::string* paths[] = {&indexPath, &textPath};
  for (size_t i = 0; i < 2; ++i) {
    const size_t length = paths[i]->size() < sizeof tempFiles[i] ? paths[i]->size() : 0;  // too long: kept
    std::memcpy(tempFiles[i], paths[i]->data(), length);
    tempFiles[i][length] = '\0';
  }
  haveTempFiles = 1;
}

void ForgetTempFilesAtFault() { haveTempFiles = 0; }

void SetFaultPlace(const char* place) { currentPlace = place; }

void SetTerminalRestorer(void (*restorer)()) { terminalRestorer = restorer; }

void ReportFault(int number, const char* what) { Report(number, what, nullptr); }

}  // namespace vendol
