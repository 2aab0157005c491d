#include "run/run_lock.h"

#include <cerrno>

namespace vendol {

RunLockOutcome RunLock::Take(const std::string& directory) {
  Release();
  fd_ = fs_.LockDirectory(directory.empty() ? "." : directory);
  if (fd_ >= 0) return RunLockOutcome::Taken;
  if (errno == EWOULDBLOCK) return RunLockOutcome::HeldByAnother;
  if (errno == ENOENT || errno == ENOTDIR) return RunLockOutcome::NoDirectory;
  return RunLockOutcome::Failed;
}

void RunLock::Release() {
  if (fd_ >= 0) (void)fs_.Close(fd_);  // closing the descriptor drops the lock
  fd_ = -1;
}

}  // namespace vendol
