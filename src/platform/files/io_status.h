#pragma once
// The failures of a group of file operations: whether one failed since the group
// was last tested, and the cause of the first (what was done, to which file, and the
// system's word for what went wrong), kept until whoever reports the failure to the
// operator takes it. A group is an object its owner passes to the files and steps it
// covers: the files of one base, the configuration files, the activity log.
#include <string>

namespace vendol {

struct IoCause {
  std::string operation;  // "open", "read", "write", ...
  std::string path;       // the file as the program named it to the system
  std::string reason;     // the system's error text, or what else went wrong
  int errorNumber = 0;    // the system's error number; 0 when `reason` says it

  bool empty() const { return operation.empty() && path.empty() && reason.empty(); }
  // "MSGS/TRADE.BRD: write: No space left on device"
  std::string Text() const;
  // The system refused the user the program runs as: a matter of file access
  // rights, which no later run mends on its own.
  bool AccessRefused() const;
};

// How a file reports a failed operation. Always by the operation's result and the
// kept cause; with Pending also as the group's pending failure, for callers that run
// several operations and test once. A caller that judges every step by its result
// uses ByResult, and nothing is left pending for whoever tests the group next.
enum class IoReport { Pending, ByResult };

class IoStatus final {
 public:
  // Keeps the cause unless an earlier one is kept and, with IoReport::Pending, marks
  // the pending failure. errorNumber is the failure's errno (0: `reason` says what
  // went wrong).
  void Report(IoReport report, const char* operation, const std::string& path, int errorNumber,
              const char* reason = nullptr);
  // Keeps a cause without marking a pending failure, for operations whose callers
  // judge them by their results.
  void Note(const char* operation, const std::string& path, int errorNumber, const char* reason = nullptr) {
    Report(IoReport::ByResult, operation, path, errorNumber, reason);
  }
  // Keeps a cause the system did not give but that, like its own refusals, is a
  // matter of the user's rights (IoCause::AccessRefused).
  void NoteRefused(const char* operation, const std::string& path, const char* reason);
  // For calls judged by their results: true when ok; otherwise keeps the cause of
  // the failure just seen (errno) and returns false.
  bool Noted(bool ok, const char* operation, const std::string& path);

  // True when an operation of the group failed since the last test; clears the
  // failure (the cause stays until it is taken).
  bool LastIoFailed();
  // The first cause kept since it was last taken (empty when none), and forgets it.
  IoCause TakeCause();
  // Starts afresh: nothing pending, no cause kept.
  void Forget() { *this = IoStatus{}; }

 private:
  bool pending_ = false;
  IoCause first_;
};

// What the failure of the FileSystem call just made means, where a caller decides
// by it. Each reads the system's answer to that call, so it is asked at once.
// LockFile: another holds a lock on the file.
bool FileLockHeldElsewhere();
// LockDirectory: another process holds the lock.
bool DirectoryLockHeldElsewhere();
// TakeLease: the file is open elsewhere; any other refusal means leases cannot be
// had for it here.
bool LeaseRefusedAsOpen();
// Exchange: this file system cannot swap two names at all.
bool CannotSwapHere();
// LockDirectory: there is no such directory.
bool NoSuchDirectory();
// The system's words for it ("Resource temporarily unavailable").
std::string LastFailureText();

}  // namespace vendol
