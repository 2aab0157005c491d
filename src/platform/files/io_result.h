#pragma once
// What became of one operation on the host's files: success, or the failure with its
// cause and what a refusal means. The system's error number is read where the call
// was made and nowhere else; a caller decides by the refusal the result names.
#include <cstdint>
#include <string>

namespace vendol {

// What the host was going through when a call failed, where that is something the
// sysop mends on the host rather than in a base: the base's own bytes may be whole.
enum class HostTrouble : uint8_t {
  None,             // nothing of the host's: the error says what the file is
  DiskFull,         // ENOSPC, EDQUOT
  ReadOnly,         // EROFS: the file system became read-only (an error remount, a shutdown)
  FileSizeLimit,    // EFBIG: a file-size limit (ulimit -f) below what was written
  TooManyOpenFiles, // EMFILE, ENFILE
  DiskError,        // EIO: the disk or its file system reported an error
  NoMemory,         // ENOMEM
  Busy,             // EBUSY, EXDEV: the name cannot be replaced here (a mount point)
};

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
  // The host's trouble the system's error number names; None for every other.
  HostTrouble Trouble() const;
};

// What a failed call means, where a caller decides by it.
enum class Refusal : uint8_t {
  None,           // nothing a caller decides by
  HeldElsewhere,  // a lock on the file or directory is held by another
  OpenElsewhere,  // a lease: the file is open elsewhere
  NotHere,        // not to be had on this file system or with these rights at all
                  // (a lease, or a swap of two names)
  NoSuchFile,     // the path, or a directory on it, does not exist
};

class [[nodiscard]] IoResult final {
 public:
  IoResult() = default;  // success
  // The system's failure of `operation` on `path` (empty for a call on a descriptor),
  // with its error number, and what it means for that call.
  static IoResult System(const char* operation, const std::string& path, int errorNumber,
                         Refusal refusal = Refusal::None);
  // The system's answer for a path that does not exist, where a caller needs it to.
  static IoResult Missing(const char* operation, const std::string& path);
  // A failure that the system did not report, as `reason` says.
  static IoResult Failure(const char* operation, const std::string& path, const char* reason);

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  Refusal refusal() const { return refusal_; }
  const IoCause& cause() const { return cause_; }
  int errorNumber() const { return cause_.errorNumber; }
  // The same result, a failure told as `operation` on `path` by whoever made the call
  // (a call on a descriptor knows no path).
  IoResult As(const char* operation, const std::string& path) const;
  // The first failure of two, for operations that are all attempted.
  IoResult& operator&=(const IoResult& next) {
    if (ok()) *this = next;
    return *this;
  }

 private:
  bool failed_ = false;
  Refusal refusal_ = Refusal::None;
  IoCause cause_;
};

// The system's text for an error number ("No space left on device").
std::string ErrorText(int errorNumber);

}  // namespace vendol
