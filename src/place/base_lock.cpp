#include "place/base_lock.h"

#include <string>
#include <tuple>
#include <utility>

#include "platform/files/dos_path.h"
#include "platform/files/file_holder.h"
#include "platform/files/io_status.h"
#include "platform/process/clock.h"
#include "platform/process/run_signals.h"

namespace vendol {

namespace {

// How long an opener that broke a lease during the pack gets to close the file
// again before the swap, asked every few milliseconds: a node that reads a base
// has it open for moments at a time.
constexpr int kLeaseWaitMs = 1000;
constexpr int kLeaseStepMs = 5;

}  // namespace

// A file another process holds under a lease is asked for, a short while, as the
// holder may give it up; one it keeps (a client that ignores its server's breaks)
// leaves the base in use, and the run goes on.
BaseLockOutcome BaseLock::OpenTarget(const std::string& target, int* fd) {
  for (int waited = 0;; waited += kLeaseStepMs) {
    const IoResult opened = fs_.Open(target, OpenKind::ReadWrite, fd);
    if (opened) return BaseLockOutcome::Held;
    if (opened.refusal() != Refusal::HeldElsewhere) return Failed(FailedOn::OpeningBase, "open", target, opened);
    if (waited >= kLeaseWaitMs) {
      io_.Note("open", target, opened.errorNumber(),
               "held under a lease by another program (a file server's client, say), not given up within a second");
      return BaseLockOutcome::InUse;
    }
    SleepFor(kLeaseStepMs);
  }
}

BaseLockOutcome BaseLock::Open(const std::string& given, const FileInfo& tempDir, const std::string& tempDirectory,
                               std::string* target, int* fd, Lease* lease) {
  // The name as spelled on disk: the packed file takes it, and a FUSE file system
  // may number one file differently under each spelling.
  const std::string path = ListedSpelling(fs_, given);
  FileInfo named, info;
  if (const IoResult r = fs_.Stat(path, &named); !r) return Failed(FailedOn::LookingAtBase, "stat", path, r);
  if (!LinkMayBeFollowed(named)) return Failed("open", path, LinkRefusal(named).c_str());
  if (const IoResult r = fs_.ResolvePath(path, target); !r) return Failed(FailedOn::OpeningBase, "resolve", path, r);
  if (const IoResult r = fs_.Stat(*target, &info); !r) return Failed(FailedOn::LookingAtBase, "stat", *target, r);
  if (!info.isRegular) return Failed("stat", *target, "not a regular file");
  if (info.device != tempDir.device) {
    const std::string reason = "on another file system than " + tempDirectory + ", where the packed base is written";
    io_.Note("replace", *target, 0, reason.c_str());
    return BaseLockOutcome::CannotReplace;
  }
  if (info.links > 1) {
    // A rename gives the packed file this one name; the others would go on naming
    // the old file, without a word.
    const std::string reason = "has " + std::to_string(info.links) +
                               " names (hard links), and a packed base would be put under this one alone";
    io_.Note("replace", *target, 0, reason.c_str());
    return BaseLockOutcome::CannotReplace;
  }
  if (const BaseLockOutcome opened = OpenTarget(*target, fd); opened != BaseLockOutcome::Held) return opened;
  // What was opened must be what the looks above judged, as another program may
  // have put a link or another file under either name since.
  FileInfo opened;
  if (const IoResult r = fs_.StatOpen(*fd, &opened); !r) return Failed(FailedOn::LookingAtBase, "stat", *target, r);
  if (!SameFile(opened, named) || !SameFile(opened, info)) {
    io_.Note("open", *target, 0, "changed by another program while it was opened");
    return BaseLockOutcome::InUse;
  }
  // The lease first: a program that has the file open is found, and its holder
  // looked up, before this run holds any lock on it (a file server enforces such a
  // lock on its clients' open handles, and their reads and writes would fail).
  const BaseLockOutcome leased = LeaseFile(*fd, *target, lease);
  return leased == BaseLockOutcome::Held ? LockAfterLease(*fd, *target) : leased;
}

// A refused lease is the answer "someone else has it open" only where the system
// says so; any other refusal means leases cannot be had here, and the base is held
// by its locks and the change check alone.
BaseLockOutcome BaseLock::LeaseFile(int fd, const std::string& target, Lease* lease) {
  if (!leaseRefusal_.empty()) return BaseLockOutcome::Held;
  const IoResult leased = fs_.TakeLease(fd, lease);
  if (leased) return BaseLockOutcome::Held;
  if (leased.refusal() != Refusal::OpenElsewhere) {
    leaseRefusal_ = IoCause{"lease", target, leased.cause().reason}.Text();
    return BaseLockOutcome::Held;
  }
  return HeldOpen(fd, target);
}

BaseLockOutcome BaseLock::HeldOpen(int fd, const std::string& target, const std::string& more) {
  FileInfo info;
  const bool known = fs_.StatOpen(fd, &info).ok();
  const std::string holder = (known ? HolderText(info.device, info.inode) : kUnseenHolder) + more;
  io_.Note("lease", target, 0, holder.c_str());
  return BaseLockOutcome::InUse;
}

BaseLockOutcome BaseLock::Rehold() {
  for (const auto& [fd, target, lease] : {std::tuple{indexFd_, &indexTarget_, &indexLease_},
                                          std::tuple{textFd_, &textTarget_, &textLease_}}) {
    const BaseLockOutcome outcome = Leased() ? Retake(fd, *target, lease) : NoHolderSeen(fd, *target);
    if (outcome != BaseLockOutcome::Held) return outcome;
  }
  return BaseLockOutcome::Held;
}

// A lease nobody asked for is still held, and so is its lock.
BaseLockOutcome BaseLock::Retake(int fd, const std::string& target, Lease* lease) {
  if (!lease->Broken()) return BaseLockOutcome::Held;
  // Forgets the break; the lease itself is gone, and the lock with it, unless
  // breaks were held (carry_late_writes.h): then both go now, so that the opener
  // goes on and may lock what it writes.
  (void)lease->Release();
  (void)fs_.UnlockFile(fd);
  for (int waited = 0;; waited += kLeaseStepMs) {
    const IoResult leased = fs_.TakeLease(fd, lease);
    if (leased) break;
    if (leased.refusal() != Refusal::OpenElsewhere) return Failed(FailedOn::OpeningBase, "lease", target, leased);
    if (waited >= kLeaseWaitMs) return HeldOpen(fd, target, ", opened while the base was packed");
    SleepFor(kLeaseStepMs);
  }
  return LockAfterLease(fd, target);
}

BaseLockOutcome BaseLock::LockAfterLease(int fd, const std::string& target) {
  const IoResult locked = fs_.LockFile(fd);
  if (locked) return BaseLockOutcome::Held;
  if (locked.refusal() != Refusal::HeldElsewhere) return Failed(FailedOn::OpeningBase, "lock", target, locked);
  io_.Note("lock", target, 0, "held locked by another program");
  return BaseLockOutcome::InUse;
}

// Without a lease nothing makes an opener wait: what can be seen of the other
// processes is all there is to go by.
BaseLockOutcome BaseLock::NoHolderSeen(int fd, const std::string& target) {
  FileInfo info;
  if (!Describe(fd, target, &info)) return BaseLockOutcome::Failed;
  std::string holder;
  if (!FindHolder(info.device, info.inode, &holder)) return BaseLockOutcome::Held;
  io_.Note("lease", target, 0, holder.c_str());
  return BaseLockOutcome::InUse;
}

bool BaseLock::SeenOpenElsewhere() {
  for (const int fd : {indexFd_, textFd_}) {
    FileInfo info;
    std::string holder;
    if (fs_.StatOpen(fd, &info) && FindHolder(info.device, info.inode, &holder)) return true;
  }
  return false;
}

void BaseLock::NoteOpener() {
  const bool index = indexLease_.Broken();
  const int fd = index ? indexFd_ : textFd_;
  FileInfo info;
  const std::string holder = fs_.StatOpen(fd, &info) ? HolderText(info.device, info.inode) : "";
  const std::string reason = "opened by another program while the base was packed" +
                             (holder.empty() ? std::string() : "; " + holder);
  io_.Note("lease", index ? indexTarget_ : textTarget_, 0, reason.c_str());
}

bool BaseLock::Broken() const { return IndexBroken() || TextBroken(); }

BaseLockOutcome BaseLock::Failed(const char* operation, const std::string& path, const char* reason) {
  io_.Note(operation, path, 0, reason);
  return BaseLockOutcome::Failed;
}

BaseLockOutcome BaseLock::Failed(FailedOn on, const char* operation, const std::string& path,
                                 const IoResult& result) {
  if (!io_.HasCause()) failedOn_ = on;
  (void)io_.Passed(result, operation, path);
  return BaseLockOutcome::Failed;
}

BaseLockOutcome BaseLock::Take(const std::string& indexPath, const std::string& textPath,
                               const std::string& tempDirectory) {
  Release();
  DeferStops(true);
  leaseRefusal_.clear();
  FileInfo tempDir;
  const std::string directory = tempDirectory.empty() ? "." : tempDirectory;
  if (const IoResult r = fs_.Stat(directory, &tempDir); !r) return Failed(FailedOn::LookingAtBase, "stat", directory, r);
  if (!tempDir.isDirectory) return Failed("stat", directory, "not a directory");
  BaseLockOutcome outcome = Open(indexPath, tempDir, directory, &indexTarget_, &indexFd_, &indexLease_);
  if (outcome == BaseLockOutcome::Held) {
    outcome = Open(textPath, tempDir, directory, &textTarget_, &textFd_, &textLease_);
  }
  if (outcome != BaseLockOutcome::Held) Release();
  return outcome;
}

bool BaseLock::Describe(int fd, const std::string& target, FileInfo* info) {
  return io_.Passed(fs_.StatOpen(fd, info), "stat", target);
}

bool BaseLock::Snapshot() {
  return Describe(indexFd_, indexTarget_, &indexSnapshot_) && Describe(textFd_, textTarget_, &textSnapshot_);
}

bool BaseLock::StillTheSame(int fd, const std::string& target, const FileInfo& snapshot) {
  FileInfo now, named;
  if (!Describe(fd, target, &now)) return false;
  if (!io_.Passed(fs_.Stat(target, &named), "stat", target)) return false;
  if (SameFileUnchanged(now, snapshot) && SameFile(named, snapshot)) return true;
  io_.Note("replace", target, 0, "changed by another program while the base was packed");
  return false;
}

bool BaseLock::Unchanged() {
  return StillTheSame(indexFd_, indexTarget_, indexSnapshot_) && StillTheSame(textFd_, textTarget_, textSnapshot_);
}

void BaseLock::LetGo(bool removed) {
  // The leases end before their descriptors close, as a later descriptor may be
  // given the same number.
  (void)indexLease_.Release();
  (void)textLease_.Release();
  for (int* fd : {&indexFd_, &textFd_}) {
    // Only read through, so closing loses nothing.
    if (*fd >= 0) (void)(removed ? fs_.CloseLater(*fd) : fs_.Close(*fd));
    *fd = -1;
  }
  DeferStops(false);
}

}  // namespace vendol
