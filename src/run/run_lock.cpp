#include "run/run_lock.h"

namespace vendol {

RunLockOutcome RunLock::Take(const std::string& directory) {
  Release();
  failure_ = {};
  const std::string path = directory.empty() ? "." : directory;
  fd_ = fs_.LockDirectory(path);
  if (fd_ >= 0) return RunLockOutcome::Taken;
  if (DirectoryLockHeldElsewhere()) {
    failure_ = {"lock", path, "held by another Vendol run; this run touched nothing"};
    return RunLockOutcome::HeldByAnother;
  }
  if (NoSuchDirectory()) return RunLockOutcome::NoDirectory;
  failure_ = {"lock", path, LastFailureText()};
  return RunLockOutcome::Failed;
}

void RunLock::Release() {
  if (fd_ >= 0) (void)fs_.Close(fd_);  // closing the descriptor drops the lock
  fd_ = -1;
}

}  // namespace vendol
