/*
 * Holds a base's index and message file open and locked, and tells whether they changed meanwhile.
 * Take locks both or keeps neither, Snapshot notes their state and Unchanged compares with it, so
 * a successful Snapshot has to come between the two.
 */
#include "engine/base_lock.h"

#include <cerrno>

namespace vendol {

BaseLockOutcome BaseLock::Open(const std::string& path, const FileInfo& tempDir, std::string* target, int* fd) {
  FileInfo info;
  if (!fs_.ResolvePath(path, target) || !fs_.Stat(*target, &info) || !info.isRegular) {
    return BaseLockOutcome::Failed;
  }
  // A rename cannot cross file systems, so each file must share the temporary directory's device.
  if (info.device != tempDir.device) return BaseLockOutcome::OtherFileSystem;
  *fd = fs_.Open(*target, OpenKind::ReadWrite);
  if (*fd < 0) return BaseLockOutcome::Failed;
  if (fs_.LockFile(*fd)) return BaseLockOutcome::Held;
  // A lock conflict can be reported as either value; other values count as failure.
  const bool held = errno == EAGAIN || errno == EACCES;
  return held ? BaseLockOutcome::InUse : BaseLockOutcome::Failed;
}

BaseLockOutcome BaseLock::Take(const std::string& indexPath, const std::string& textPath,
                               const std::string& tempDirectory) {
  Release();
  FileInfo tempDir;
  if (!fs_.Stat(tempDirectory.empty() ? "." : tempDirectory, &tempDir) || !tempDir.isDirectory) {
    return BaseLockOutcome::Failed;
  }
  BaseLockOutcome outcome = Open(indexPath, tempDir, &indexTarget_, &indexFd_);
  if (outcome == BaseLockOutcome::Held) outcome = Open(textPath, tempDir, &textTarget_, &textFd_);
  // Closes the index when the message file failed, and also a descriptor whose lock was refused.
  if (outcome != BaseLockOutcome::Held) Release();
  return outcome;
}

bool BaseLock::Snapshot() {
  return fs_.StatOpen(indexFd_, &indexSnapshot_) && fs_.StatOpen(textFd_, &textSnapshot_);
}

bool BaseLock::StillTheSame(int fd, const std::string& target, const FileInfo& snapshot) {
  FileInfo now, named;
  // A file renamed over the path does not show through the open descriptor, so the path is looked
  // up again.
  return fs_.StatOpen(fd, &now) && SameFileUnchanged(now, snapshot) && fs_.Stat(target, &named) &&
         SameFile(named, snapshot);
}

bool BaseLock::Unchanged() {
  return StillTheSame(indexFd_, indexTarget_, indexSnapshot_) && StillTheSame(textFd_, textTarget_, textSnapshot_);
}

void BaseLock::Release() {
  for (int* fd : {&indexFd_, &textFd_}) {
    if (*fd >= 0) (void)fs_.Close(*fd);  // only read through, so closing loses nothing
    *fd = -1;
  }
}

}  // namespace vendol
