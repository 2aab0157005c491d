#include "run/run_lock.h"

#include <string>
#include <utility>

#include "platform/files/file_holder.h"

namespace vendol {
namespace {

// " (process 1234 (vendol), stopped)": a run stopped from its terminal holds the
// lock until it is continued, which only whoever stopped it can do.
std::string Holder(FileSystem& fs, const std::string& path) {
  FileInfo info;
  if (!fs.Stat(path, &info) || !info.exists) return "";
  const std::string holder = DirectoryLockHolder(info.device, info.inode);
  return holder.empty() ? "" : " (" + holder + ")";
}

}  // namespace

RunLockOutcome RunLock::Take(const std::string& directory) {
  Release();
  failure_ = {};
  const std::string path = directory.empty() ? "." : directory;
  fd_ = fs_.LockDirectory(path);
  if (fd_ >= 0) return RunLockOutcome::Taken;
  if (DirectoryLockHeldElsewhere()) {
    failure_ = {"lock", path, "held by another Vendol run" + Holder(fs_, path) + "; this run touched nothing"};
    return RunLockOutcome::HeldByAnother;
  }
  if (NoSuchDirectory()) return RunLockOutcome::NoDirectory;
  std::string reason = LastFailureText();  // before any copy that may allocate
  failure_ = {"lock", path, std::move(reason)};
  return RunLockOutcome::Failed;
}

void RunLock::Release() {
  if (fd_ >= 0) (void)fs_.Close(fd_);  // closing the descriptor drops the lock
  fd_ = -1;
}

}  // namespace vendol
