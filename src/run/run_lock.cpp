#include "run/run_lock.h"

#include <cerrno>

#include "platform/io_status.h"

namespace vendol {

RunLockOutcome RunLock::Take(const std::string& directory) {
  Release();
  const std::string path = directory.empty() ? "." : directory;
  fd_ = fs_.LockDirectory(path);
  if (fd_ >= 0) return RunLockOutcome::Taken;
  if (errno == EWOULDBLOCK) {
    NoteIoCause("lock", path, 0, "held by another Vendol run; this run touched nothing");
    return RunLockOutcome::HeldByAnother;
  }
  if (errno == ENOENT || errno == ENOTDIR) return RunLockOutcome::NoDirectory;
  NoteIoCause("lock", path, errno);
  return RunLockOutcome::Failed;
}

void RunLock::Release() {
  if (fd_ >= 0) (void)fs_.Close(fd_);  // closing the descriptor drops the lock
  fd_ = -1;
}

}  // namespace vendol
