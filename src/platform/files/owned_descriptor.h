#pragma once
// A descriptor closed at the end of its owner's scope unless handed on, for the
// host file system's own use; and the failure of the call just made.
#include <unistd.h>

#include <cerrno>

#include "platform/files/io_result.h"

namespace vendol {

class OwnedDescriptor final {
 public:
  explicit OwnedDescriptor(int fd = -1) : fd_(fd) {}
  ~OwnedDescriptor() { Close(); }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Takes fd in place of the one held; false when fd is none (errno tells why).
  bool Reset(int fd) {
    const int error = errno;
    Close();
    errno = error;
    fd_ = fd;
    return fd_ >= 0;
  }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// The failure of the call just made, its error number read at once. Callers tell it
// as their own operation on their own path.
inline IoResult DescriptorFailure() { return IoResult::System("open", "", errno); }

// A path that does not lead anywhere: a component is missing, or is no directory.
inline bool LeadsNowhere(const IoResult& result) {
  return result.errorNumber() == ENOENT || result.errorNumber() == ENOTDIR;
}

}  // namespace vendol
