#pragma once
// The pending I/O failure: set by any failing file operation, reported and cleared
// by the next test. Beside it the cause of the first failure is kept (what was
// done, to which file, and the system's word for what went wrong), until whoever
// reports a failure to the operator takes it. The one process-wide mutable state of
// the program.
#include <string>

namespace vendol {

struct IoCause {
  std::string operation;  // "open", "read", "write", ...
  std::string path;       // the file as the program named it to the system
  std::string reason;     // the system's error text, or what else went wrong

  bool empty() const { return operation.empty() && path.empty() && reason.empty(); }
  // "MSGS/TRADE.BRD: write: No space left on device"
  std::string Text() const;
};

// How a file reports a failed operation. Always by the operation's result and the
// kept cause; with Pending also as the pending failure, for callers that run
// several operations and test once. A caller that judges every step by its result
// uses ByResult, and nothing is left pending for whoever tests next.
enum class IoReport { Pending, ByResult };

// Keeps the cause unless an earlier one is kept and, with IoReport::Pending, marks
// the pending failure. errorNumber is the failure's errno (0: `reason` says what
// went wrong).
void ReportIoFailure(IoReport report, const char* operation, const std::string& path, int errorNumber,
                     const char* reason = nullptr);

// True when a file operation since the last test failed; clears the failure (the
// cause stays until it is taken).
bool LastIoFailed();
// Keeps a cause without marking a pending failure, for operations whose callers
// judge them by their results.
void NoteIoCause(const char* operation, const std::string& path, int errorNumber, const char* reason = nullptr);
// For calls judged by their results: true when ok; otherwise keeps the cause of the
// failure just seen (errno) and returns false.
bool NotedIo(bool ok, const char* operation, const std::string& path);
// The first cause kept since it was last taken (empty when none), and forgets it.
IoCause TakeIoCause();
// Forgets the kept cause: what failed before belongs to no failure still to come.
void ForgetIoCause();

}  // namespace vendol
