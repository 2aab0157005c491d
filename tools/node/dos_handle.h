#pragma once
// A DOS file handle the way a DOS emulator keeps it on Linux, call for call:
//   open (any share mode)   plain open() of the file
//   lock a region (5Ch 00)  fcntl(F_OFD_SETLK) F_WRLCK on the range; refused: error 33
//   unlock (5Ch 01)         fsync(), then F_OFD_SETLK F_UNLCK
//   read or write of bytes  first F_OFD_GETLK F_WRLCK over those bytes, unless the
//   the handle has not      handle holds a lock on them; a conflict: error 5
//   locked
//   close                   close()
#include <cstdint>
#include <string>
#include <vector>

namespace vendol::node {

// DOS error codes as a DOS program sees them.
enum DosError : int {
  kDone = 0,
  kAccessDenied = 5,
  kSharingViolation = 32,
  kLockViolation = 33,
  kOtherFailure = 31,  // "general failure": anything else the host refused
};

class DosHandle final {
 public:
  DosHandle() = default;
  ~DosHandle() { Close(); }
  DosHandle(const DosHandle&) = delete;
  DosHandle& operator=(const DosHandle&) = delete;

  // INT 21h 3Dh, read/write. `micros` gets the time spent inside open().
  DosError Open(const std::string& path, int64_t* micros);
  DosError Lock(int64_t start, int64_t length);
  DosError Unlock(int64_t start, int64_t length);
  // INT 21h 42h, from the end; `end` gets the new position.
  DosError SeekEnd(int64_t* end);
  // INT 21h 40h at the current position, with the emulator's lock check when
  // `checked` (a write without it is a plain Unix writer's).
  DosError Write(const std::string& bytes, bool checked);
  void Close();

 private:
  bool Covered(int64_t start, int64_t length) const;

  int fd_ = -1;
  int64_t position_ = 0;
  std::vector<std::pair<int64_t, int64_t>> locked_;  // start, length
};

}  // namespace vendol::node
