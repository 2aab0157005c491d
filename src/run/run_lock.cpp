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
  const IoResult locked = fs_.LockDirectory(path, &fd_);
  switch (locked.refusal()) {
    case Refusal::None:
      if (locked) return RunLockOutcome::Taken;
      break;
    case Refusal::HeldElsewhere:
      failure_ = {"lock", path, "held by another Vendol run" + Holder(fs_, path) + "; this run touched nothing"};
      return RunLockOutcome::HeldByAnother;
    case Refusal::NoSuchFile:
      return RunLockOutcome::NoDirectory;
    case Refusal::OpenElsewhere:
    case Refusal::NotHere:
      break;
  }
  failure_ = {"lock", path, locked.cause().reason, locked.errorNumber()};
  return RunLockOutcome::Failed;
}

void RunLock::Release() {
  if (fd_ >= 0) (void)fs_.Close(fd_);  // closing the descriptor drops the lock
  fd_ = -1;
}

}  // namespace vendol
