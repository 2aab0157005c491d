#pragma once
// Holds a base while it is packed on a live BBS. Its .MIX and .BRD files are kept
// open, one descriptor each, with write locks of the kind record-locking programs
// take and with write leases:
// - a lease is granted only while no other process has the file open, so a base
//   that a node holds open (a DOS emulator keeps an ordinary descriptor for a DOS
//   handle, and may write through it at any time) is not packed at all;
// - the lease is asked for before the lock, so a program that already has the file
//   open never meets this run's lock (a file server such as Samba enforces it on its
//   clients' handles), and its holder is looked up with nothing held;
// - an open by another process while the base is packed asks for the lease; lease
//   and lock are then given up at once and the opener goes on with the untouched
//   file, but the pack goes on: a node that only reads, as many do every moment on
//   a busy BBS, must not keep a base from ever being packed;
// - just before the swap the base is held again (Rehold): the leases that were
//   given up are asked for anew, for a short while as an opener may still be
//   reading, and the change check then tells whether anyone wrote meanwhile. A
//   base still open at the swap, or written since it was read, is not replaced.
// Where leases are not permitted (neither the files' owner nor allowed to lease any
// file) or not supported, the locks stay, programs that write without locking are
// caught by the change check, and just before the swap, and once more after it
// (swap_base_files.h), the processes that can be seen are searched for one that has
// a base file open.
//
// While the base is held a stop from the terminal waits (run_signals.h): the run
// lets the base go first, so that no node waits on a stopped run.
//
// The replace renames onto the files the base's names lead to: a name that is a
// symbolic link stays a link and the file it points to is replaced, where the link's
// owner is root or owns that file. Those files must lie on the file system of the
// temporary files, as a rename cannot cross file systems.
#include <string>

#include "core/run_results.h"
#include "pack/base_files.h"
#include "platform/files/file_lease.h"
#include "platform/files/file_system.h"
#include "platform/files/io_status.h"

namespace vendol {

enum class BaseLockOutcome {
  Held,             // both files open and locked
  InUse,            // another program holds one of them open or locked
  CannotReplace,    // a rename cannot put a packed base file in place: the file lies on
                    // another file system than the temporary files, or has other names
  Failed,           // a file could not be opened or examined
};

class BaseLock final : public BaseHolder {
 public:
  // Every way it fails keeps its cause in io.
  BaseLock(FileSystem& fs, IoStatus& io) : fs_(fs), io_(io) {}
  ~BaseLock() { Release(); }
  BaseLock(const BaseLock&) = delete;
  BaseLock& operator=(const BaseLock&) = delete;

  // Resolves, leases and locks the base's two files (host paths); tempDirectory is
  // where the temporary files are made. On anything but Held nothing stays open.
  BaseLockOutcome Take(const std::string& indexPath, const std::string& textPath, const std::string& tempDirectory);
  // Held without leases: why they were refused (empty when they are held).
  const std::string& LeaseRefusal() const { return leaseRefusal_; }
  // What the call whose failure is the first cause acted on (a base file's opening
  // or a look at it); an opening where the failure was no call's.
  FailedOn FailedOnWhat() const { return failedOn_; }
  bool Leased() const { return indexFd_ >= 0 && leaseRefusal_.empty(); }
  // True once another process opened one of the files since the leases were taken.
  bool Broken() const;
  // The same for one of the two files.
  bool IndexBroken() const { return Leased() && indexLease_.Broken(); }
  bool TextBroken() const { return Leased() && textLease_.Broken(); }
  // Holds both files again for the swap: the leases given up to an opener since
  // they were taken, and the locks with them, are taken anew, waiting a short while
  // for an opener to close the file. Without leases, looks for a process that has
  // either file open. InUse (the holder named in the cause) when one still has.
  BaseLockOutcome Rehold();
  // Keeps, as the cause of a base in use, which file was opened and by whom.
  void NoteOpener();
  // Held without leases: true when a process that can be seen has either file
  // open. Keeps no cause: asked after the swap, of the old files.
  bool SeenOpenElsewhere();
  // The descriptors the base's files are read and written through.
  int IndexFd() const override { return indexFd_; }
  int TextFd() const override { return textFd_; }
  // Remembers both files as they are now, as the pack is about to read them.
  bool Snapshot();
  // True when both names still lead to the files of the snapshot, and neither was
  // written, resized or changed since. Outcomes other than Held, and false here,
  // keep their cause.
  bool Unchanged();
  void Release() { LetGo(false); }
  // Release once the replace removed the files held: their last close, which frees
  // them, need not be waited for (FileSystem::CloseLater).
  void ReleaseRemoved() { LetGo(true); }

  // The files the replace renames onto: absolute, every link resolved.
  const std::string& IndexTarget() const { return indexTarget_; }
  const std::string& TextTarget() const { return textTarget_; }

 private:
  BaseLockOutcome Open(const std::string& path, const FileInfo& tempDir, const std::string& tempDirectory,
                       std::string* target, int* fd, Lease* lease);
  BaseLockOutcome OpenTarget(const std::string& target, int* fd);
  BaseLockOutcome LeaseFile(int fd, const std::string& target, Lease* lease);
  BaseLockOutcome Retake(int fd, const std::string& target, Lease* lease);
  BaseLockOutcome LockAfterLease(int fd, const std::string& target);
  // Keeps, as the cause of a base in use, who has the file open.
  BaseLockOutcome HeldOpen(int fd, const std::string& target, const std::string& more = "");
  BaseLockOutcome NoHolderSeen(int fd, const std::string& target);
  // Keeps the cause: `reason`, or the system's in the call's result.
  BaseLockOutcome Failed(const char* operation, const std::string& path, const char* reason);
  // A call that failed: `on` is what it acted on, kept with the first cause.
  BaseLockOutcome Failed(FailedOn on, const char* operation, const std::string& path, const IoResult& result);
  bool StillTheSame(int fd, const std::string& target, const FileInfo& snapshot);
  // The open file's figures; a failure keeps its cause.
  bool Describe(int fd, const std::string& target, FileInfo* info);
  void LetGo(bool removed);

  FileSystem& fs_;
  IoStatus& io_;
  FailedOn failedOn_ = FailedOn::OpeningBase;
  int indexFd_ = -1;
  int textFd_ = -1;
  Lease indexLease_, textLease_;
  std::string indexTarget_, textTarget_;
  FileInfo indexSnapshot_, textSnapshot_;
  std::string leaseRefusal_;
};

}  // namespace vendol
