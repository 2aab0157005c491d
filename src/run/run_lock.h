#pragma once
// One run at a time on a BBS. Two runs on one message directory would share the
// temporary file names, and each would rename whatever the other left under them
// over its own base; a run that finished an interrupted replace could finish one
// that another run still has in hand. So before anything is replaced or rolled
// forward a run takes an exclusive lock on the message directory itself (no file
// is added to the BBS's directories). The kernel drops it when the run ends,
// however it ends.
#include <string>

#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

enum class RunLockOutcome {
  Taken,
  NoDirectory,  // the message directory does not exist: nothing there to protect
  HeldByAnother,
  Failed,
};

class RunLock final {
 public:
  explicit RunLock(FileSystem& fs) : fs_(fs) {}
  ~RunLock() { Release(); }
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // directory is a host path ("" is the current directory).
  RunLockOutcome Take(const std::string& directory);
  // Why the last Take was neither Taken nor NoDirectory.
  const IoCause& Failure() const { return failure_; }
  void Release();

 private:
  FileSystem& fs_;
  int fd_ = -1;
  IoCause failure_;
};

}  // namespace vendol
