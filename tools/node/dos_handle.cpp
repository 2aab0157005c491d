/*
 * Carries out DOS-style file calls on a POSIX descriptor and reports failures as DosError values.
 * The handle keeps its own position, which SeekEnd sets and Write uses and advances, and a list of
 * the ranges it has locked. Open comes first; Close drops both descriptor and list. The locks
 * belong to the open file description, so two handles conflict even within one process.
 */
#include "dos_handle.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace vendol::node {
namespace {

DosError FromErrno(int error) {
  switch (error) {
    case EACCES: case EPERM: return kAccessDenied;
    case EAGAIN: case EBUSY: case ETXTBSY: return kSharingViolation;
    default: return kOtherFailure;
  }
}

struct flock Range(short type, int64_t start, int64_t length) {
  // The braces also zero l_pid, which the F_OFD_ commands require.
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  return range;
}

}  // namespace

DosError DosHandle::Open(const std::string& path, int64_t* micros) {
  Close();
  const auto start = std::chrono::steady_clock::now();
  fd_ = ::open(path.c_str(), O_RDWR);
  // Saved before the clock call can change errno; it is used only when opening failed.
  const int error = errno;
  *micros = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  position_ = 0;
  return fd_ >= 0 ? kDone : FromErrno(error);
}

DosError DosHandle::Lock(int64_t start, int64_t length) {
  struct flock range = Range(F_WRLCK, start, length);
  if (::fcntl(fd_, F_OFD_SETLK, &range) != 0) {
    // F_OFD_SETLK does not wait, so a conflicting lock comes back as one of these two codes.
    // Without this test FromErrno would report them as sharing violation or access denied.
    return errno == EAGAIN || errno == EACCES ? kLockViolation : FromErrno(errno);
  }
  locked_.emplace_back(start, length);
  return kDone;
}

DosError DosHandle::Unlock(int64_t start, int64_t length) {
  // Start and length must both equal those of an earlier Lock: after Lock(0, 100), Unlock(0, 50)
  // is refused.
  const auto held = std::find(locked_.begin(), locked_.end(), std::make_pair(start, length));
  if (held == locked_.end()) return kLockViolation;
  ::fsync(fd_);  // the emulator commits what was written under the lock first
  struct flock range = Range(F_UNLCK, start, length);
  if (::fcntl(fd_, F_OFD_SETLK, &range) != 0) return FromErrno(errno);
  locked_.erase(held);
  return kDone;
}

DosError DosHandle::SeekEnd(int64_t* end) {
  const off_t at = ::lseek(fd_, 0, SEEK_END);
  if (at < 0) return FromErrno(errno);
  *end = position_ = at;
  return kDone;
}

// A single lock must hold the whole range; two adjoining locks do not add up.
bool DosHandle::Covered(int64_t start, int64_t length) const {
  return std::any_of(locked_.begin(), locked_.end(), [&](const auto& lock) {
    return lock.first <= start && start + length <= lock.first + lock.second;
  });
}

DosError DosHandle::Write(const std::string& bytes, bool checked) {
  const auto length = static_cast<int64_t>(bytes.size());
  if (checked && !Covered(position_, length)) {
    // F_OFD_GETLK takes no lock. It sets l_type to F_UNLCK if the range could be locked and
    // otherwise describes the lock in the way.
    struct flock probe = Range(F_WRLCK, position_, length);
    if (::fcntl(fd_, F_OFD_GETLK, &probe) != 0) return FromErrno(errno);
    if (probe.l_type != F_UNLCK) return kAccessDenied;
  }
  const ssize_t wrote = ::pwrite(fd_, bytes.data(), bytes.size(), position_);
  // A short write is a failure too, and position_ then stays where it was.
  if (wrote != static_cast<ssize_t>(bytes.size())) return wrote < 0 ? FromErrno(errno) : kOtherFailure;
  position_ += length;
  return kDone;
}

// May be called repeatedly, since fd_ is -1 afterwards.
void DosHandle::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  locked_.clear();
}

}  // namespace vendol::node
