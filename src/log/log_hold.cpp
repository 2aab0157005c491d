// How runs share one activity log: each write of a run happens while the run
// alone holds the file, at the file's end as it is then, so records of runs of
// the same or of other BBSes that append to it at once never cut into one
// another, and a size reduction never drops what a run is writing.
#include "log/activity_log.h"

namespace vendol {
namespace {

// Another run replacing the log again and again between our lock and our look at
// its name is no log one can write to.
constexpr int kMostFollows = 16;

}  // namespace

// The lock is on the file, but the name may lead to another file by the time it
// is granted: a run that reduced the log put a shortened copy in its place, or the
// sysop moved the log away. The lines go where the name leads now.
bool ActivityLog::Hold() {
  for (int follows = 0; follows < kMostFollows; ++follows) {
    if (!io_.Passed(fs_.WaitForFileLock(file_.Descriptor()), "lock", path_)) return false;
    FileInfo held;
    FileInfo named;
    if (!io_.Passed(fs_.StatOpen(file_.Descriptor(), &held), "stat", path_) ||
        !io_.Passed(fs_.Stat(path_, &named), "stat", path_)) {
      (void)fs_.UnlockFile(file_.Descriptor());
      return false;
    }
    if (named.exists && SameFile(held, named)) {
      held_ = true;
      const IoResult placed = fresh_ ? file_.CutEndOfFileMark() : file_.MoveToEnd();
      fresh_ = false;
      if (placed) return true;
      LetGo();
      return false;
    }
    end_ = -1;
    (void)file_.Close();  // drops the lock
    if (!OpenOrCreate()) return false;
  }
  io_.Note("lock", path_, 0, "the log was replaced again and again");
  return false;
}

// Text that does not follow this run's last write (another run wrote since, or
// the log was replaced) is preceded by this run's separator and start line once
// more: each run's lines stand in a record of its own.
bool ActivityLog::WriteHeld(const std::string& text, bool startsRecord) {
  const bool follows = startsRecord || record_.empty() || end_ == file_.Offset();
  if (!file_.Write(follows ? text : record_ + text) || !file_.Flush()) return false;
  end_ = file_.Offset();
  return true;
}

void ActivityLog::LetGo() {
  if (!file_.IsOpen()) return;
  if (!keptBack_.empty() && (held_ || Hold())) (void)WriteHeld(keptBack_, false);
  keptBack_.clear();
  if (held_) (void)fs_.UnlockFile(file_.Descriptor());
  held_ = false;
}

// The copy was written while this run held the log, so it ends with this run's
// own record, unless another run wrote to it in the moment between the rename and
// the lock: then the next lines begin the record again.
bool ActivityLog::FollowReplacement(int64_t keptBytes) {
  held_ = false;
  if (!file_.Close() || !OpenOrCreate() || !Hold()) return false;
  end_ = file_.Offset() == keptBytes ? keptBytes : -1;
  return true;
}

}  // namespace vendol
