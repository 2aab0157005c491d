#pragma once
// The last resort for unexpected faults: a fatal signal, an exception nobody
// handles, a console that can no longer be written. The terminal is restored with
// async-signal-safe writes, the bug report is printed, then one line naming the
// fault's number and where it happened, and a "vendol: " line on standard error
// saying what the fault means and what to do; the process ends with that number, or,
// for a fatal signal, by the signal itself once its default action is back (the
// shell then reads 128 + N, and a core dump or a sanitizer report can follow).
//
// Fault numbers never collide with the exit codes 0..15:
//   100 console output failed, 101 colour file unreadable, 102 memory exhausted,
//   103 any other unhandled exception, 128 + N fatal signal N (SIGSEGV gives 139).
#include <string>
#include <string_view>

namespace vendol {

enum FaultNumber : int {
  kFaultConsole = 100,
  kFaultColourFile = 101,
  kFaultNoMemory = 102,
  kFaultException = 103,
  kFaultSignalBase = 128,
};

// Installs the handlers for fatal signals and for std::terminate. Called first of
// all: memory can run out at the program's first allocation.
void InstallFaultTraps();
// The text written before the fault line; it is copied.
void SetBugReport(std::string_view bugReport);
// Names what the program is doing, for the fault line. `place` must be a string
// literal (or otherwise outlive the run).
void SetFaultPlace(const char* place);
// An async-signal-safe function that gives the terminal back (leaves the full
// screen, restores the keyboard mode); the console installs it while it needs it.
void SetTerminalRestorer(void (*restorer)());
// How a path's directory is reached as the run reaches it: a descriptor of it
// (O_RDONLY | O_DIRECTORY), -1 when it cannot be had. The host file system sets
// it (platform/files), as it holds the run's directories.
using DirectoryOpener = int (*)(const std::string& path);
void SetDirectoryOpenerForFault(DirectoryOpener opener);
// Names the temporary files of the base in progress (host paths), for a fault that
// ends the run to remove: until its replace record is written nothing else knows of
// them, and the base's own files are still whole. Each is removed from the
// directory the opener gives now, before the file is made there.
void NameTempFilesForFault(const std::string& indexPath, const std::string& textPath);
// The temporary files are gone, or a replace record now answers for them.
void ForgetTempFilesAtFault();

// The naming above as the owner of a base's temporary files holds it: from before
// the files are made until Forget (a replace record answers for them from then on)
// or the owner's end. A fault reaches the trap without unwinding (nothing above the
// pack catches), so the naming is still in place when the trap looks at it.
class TempFilesAtFault final {
 public:
  TempFilesAtFault() = default;
  ~TempFilesAtFault() { Forget(); }
  TempFilesAtFault(const TempFilesAtFault&) = delete;
  TempFilesAtFault& operator=(const TempFilesAtFault&) = delete;

  void Name(const std::string& indexPath, const std::string& textPath) {
    NameTempFilesForFault(indexPath, textPath);
    named_ = true;
  }
  void Forget() {
    if (named_) ForgetTempFilesAtFault();
    named_ = false;
  }

 private:
  bool named_ = false;
};
// Ends the program through the bug report with the fault's number.
[[noreturn]] void ReportFault(int number, const char* what);

}  // namespace vendol
