#pragma once
// The host file system as the rest of the platform layer sees it. Production code
// uses PosixFileSystem (posix_file_system.h); tests wrap it to make chosen
// operations fail.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/io_result.h"

namespace vendol {

struct FileInfo {
  bool exists = false;
  bool isRegular = false;
  bool isDirectory = false;
  bool isSymlink = false;  // the path itself is a symbolic link (not followed)
  uint32_t linkUid = 0;    // the owner of that link, when it is one
  int64_t size = 0;
  uint32_t mode = 0;  // permission bits
  uint32_t uid = 0;
  uint32_t gid = 0;
  uint32_t links = 1;  // how many names (hard links) the file has
  // Which file this is and when it last changed, for telling whether a path still
  // names the file that was read or written, and whether anyone changed it since.
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t modifiedNs = 0;  // modification time, nanoseconds since the epoch
  int64_t changedNs = 0;   // status change time, likewise
  // When the file was made, where the file system keeps it (0: it does not): tells
  // a file from a later one that was given the same inode number.
  int64_t bornNs = 0;
};

// Same file, same size, not modified or changed since.
inline bool SameFileUnchanged(const FileInfo& a, const FileInfo& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs &&
         a.changedNs == b.changedNs;
}
inline bool SameFile(const FileInfo& a, const FileInfo& b) { return a.device == b.device && a.inode == b.inode; }

// A name that is a symbolic link is followed only where the link's owner is root
// or owns the file it leads to (info as Stat gives it), the kernel's own rule for
// links in shared directories: anyone who may write the BBS's directories could
// otherwise have the run rewrite another user's file.
inline bool LinkMayBeFollowed(const FileInfo& info) {
  return !info.isSymlink || info.linkUid == 0 || info.linkUid == info.uid;
}
// Why such a link is not followed, for the cause of a refusal.
inline std::string LinkRefusal(const FileInfo& info) {
  return "a symbolic link of user " + std::to_string(info.linkUid) + " to a file of user " +
         std::to_string(info.uid) + ", followed only where its owner owns the file or is root";
}

// An entry as the directory listing gives it: its name and kind (a symbolic link
// counts as the kind of file it leads to). No size: that takes a question per
// entry, which a listing of a directory of many bases must not cost.
struct DirEntry {
  std::string name;
  bool isRegular = false;
  bool isDirectory = false;
};

enum class OpenKind {
  ReadOnly,
  ReadWrite,    // an existing file, for reading and writing
  CreateFresh,  // a new empty file; an existing file or link of that name is removed first
  // CreateFresh for a file that is the run's own (the log, the replace record):
  // mode 0640 less the umask, so others can neither read it nor write it.
  CreatePrivate,
};

class Lease;

// Every call returns its result: success, or the failure with its cause and, where
// a caller decides by it, what the refusal means (io_result.h). Paths are host
// paths; the DOS name mapping happens above this layer.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Never waits: refusal HeldElsewhere when another process holds the file under a
  // lease (the holder is asked to give it up).
  virtual IoResult Open(const std::string& path, OpenKind kind, int* fd) = 0;
  // Reads at most n bytes at offset into buffer; *got is the count (0 at the end).
  virtual IoResult ReadAt(int fd, void* buffer, size_t n, int64_t offset, int64_t* got) = 0;
  // Writes all n bytes at offset; a short write is a failure.
  virtual IoResult WriteAt(int fd, const void* buffer, size_t n, int64_t offset) = 0;
  // Size of the open file in bytes.
  virtual IoResult Size(int fd, int64_t* size) = 0;
  virtual IoResult Truncate(int fd, int64_t length) = 0;
  virtual IoResult Sync(int fd) = 0;
  virtual IoResult Close(int fd) = 0;
  // Close for a descriptor that was only read through, of a file already removed.
  // Its last close frees the file's blocks, which a disk that discards freed blocks
  // at once takes its time over, so it may be left to a thread of its own: the
  // descriptor is not to be used again, and its number stays taken until it is
  // closed. A failure is one known at once.
  virtual IoResult CloseLater(int fd) { return Close(fd); }
  // Waits while a close left for later is not done: the files' blocks are free,
  // as far as the file system frees them at once, when it returns. False when
  // there was none to wait for.
  virtual bool AwaitLaterCloses() { return false; }
  virtual IoResult Remove(const std::string& path) = 0;
  // Atomically replaces `to` by `from`.
  virtual IoResult Rename(const std::string& from, const std::string& to) = 0;
  // Information on a path without following a final symbolic link for isSymlink;
  // the other fields describe the target. A path that does not exist is a success
  // with info->exists false; only a failed query fails.
  virtual IoResult Stat(const std::string& path, FileInfo* info) = 0;
  // Every entry of dir but "." and "..", in no set order.
  virtual IoResult ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) = 0;
  virtual IoResult FreeBytes(const std::string& dir, int64_t* bytes) = 0;
  virtual IoResult SyncDirectory(const std::string& dir) = 0;
  // Gives the open file fd the permission bits and, where permitted, the owner and
  // group of `like`: set on the file itself, never on whatever a name leads to by then.
  virtual IoResult CopyPermissions(int fd, const FileInfo& like) = 0;
  // Information on an open file.
  virtual IoResult StatOpen(int fd, FileInfo* info) = 0;
  // The absolute path with every symbolic link, "." and ".." resolved. Fails when a
  // component is missing or cannot be read.
  virtual IoResult ResolvePath(const std::string& path, std::string* resolved) = 0;
  // The absolute path of the process's current directory.
  virtual IoResult CurrentDirectory(std::string* path) = 0;
  // The user the process acts as, who owns every file it makes.
  virtual uint32_t RunUser() = 0;
  // The host directory that the operator named for DOS drive `drive` (either case).
  // False, with `directory` empty, when no directory stands for the drive.
  virtual bool DriveDirectory(char drive, std::string* directory) = 0;
  // Opens a directory and takes an exclusive lock on it that the kernel drops when
  // the descriptor is closed or the process ends, however it ends. *fd holds the
  // lock (release it with Close). Refusals: HeldElsewhere when another process
  // holds it, NoSuchFile when there is no such directory.
  virtual IoResult LockDirectory(const std::string& dir, int* fd) = 0;
  // A write lock on the whole open file, of the kind record-locking programs take
  // and test, held by this descriptor until it is closed. Refusal HeldElsewhere
  // when another holds a lock on the file.
  virtual IoResult LockFile(int fd) = 0;
  // The same lock, waited for while another holds it: for a file that several
  // runs append to, each holding it only for the moment of its write.
  virtual IoResult WaitForFileLock(int fd) = 0;
  // Drops the lock this descriptor holds; the descriptor stays open.
  virtual IoResult UnlockFile(int fd) = 0;
  // A hint: start writing this range of the file to disk now, without waiting, so
  // that a later Sync has little left to do. Changes nothing a reader can see.
  virtual void StartWriteback(int /*fd*/, int64_t /*offset*/, int64_t /*length*/) {}
  // A hint: this range of the open file will not be read again soon, so its pages
  // may leave memory now rather than all at once when the file is freed. Changes
  // nothing a reader can see.
  virtual void DropCache(int /*fd*/, int64_t /*offset*/, int64_t /*length*/) {}
  // Sets disk space aside for this range of the open file without changing its size,
  // so that writing into it later finds its blocks ready. Refusal NotHere where the
  // file system does not do it or gains nothing by it, being in memory (nothing
  // changed then); any other failure, such as a full disk, is a failure to write
  // the file.
  virtual IoResult Preallocate(int /*fd*/, int64_t /*offset*/, int64_t /*length*/) {
    return IoResult::System("allocate", "", EOPNOTSUPP, Refusal::NotHere);
  }

  // Swaps two names in one step: each then names the file the other named, and
  // neither name is ever missing. Refusal NotHere when this file system cannot
  // swap names at all.
  virtual IoResult Exchange(const std::string& a, const std::string& b) = 0;

  // Puts a write lease on the open regular file fd (file_lease.h): proof that no
  // other descriptor of the file is open anywhere, and a hold that makes every later
  // open of it by another process wait. It is granted only while fd is the file's one
  // open descriptor (this process's own included). Refusals: OpenElsewhere when the
  // file is open elsewhere, NotHere when leases are not permitted or not supported
  // for it. Whatever *lease held ends first.
  virtual IoResult TakeLease(int fd, Lease* lease) = 0;
};

}  // namespace vendol
