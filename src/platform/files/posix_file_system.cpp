#include "platform/files/posix_file_system.h"

#include <dirent.h>
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#include <sys/vfs.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files/cache_dropper.h"
#include "platform/files/dos_path.h"
#include "platform/files/file_lease.h"
#include "platform/files/owned_descriptor.h"
#include "platform/process/fault_trap.h"

namespace vendol {
namespace {

int64_t Nanoseconds(const statx_timestamp& time) { return int64_t{time.tv_sec} * 1000000000 + time.tv_nsec; }

constexpr unsigned kStatxFields = STATX_BASIC_STATS | STATX_BTIME;

void Describe(const struct statx& st, FileInfo* info) {
  info->exists = true;
  info->isRegular = S_ISREG(st.stx_mode);
  info->isDirectory = S_ISDIR(st.stx_mode);
  info->size = static_cast<int64_t>(st.stx_size);
  info->mode = st.stx_mode & 07777;
  info->links = st.stx_nlink;
  info->uid = st.stx_uid;
  info->gid = st.stx_gid;
  info->device = makedev(st.stx_dev_major, st.stx_dev_minor);
  info->inode = st.stx_ino;
  info->modifiedNs = Nanoseconds(st.stx_mtime);
  info->changedNs = Nanoseconds(st.stx_ctime);
  info->bornNs = (st.stx_mask & STATX_BTIME) != 0 ? Nanoseconds(st.stx_btime) : 0;
}

// The failure of the call just made, its error number read at once.
IoResult Failed(const char* operation, const std::string& path = "", Refusal refusal = Refusal::None) {
  return IoResult::System(operation, path, errno, refusal);
}

IoResult Checked(bool ok, const char* operation, const std::string& path = "") {
  return ok ? IoResult{} : Failed(operation, path);
}

}  // namespace

IoResult PosixFileSystem::Open(const std::string& path, OpenKind kind, int* fd) {
  *fd = -1;
  Leaf leaf;
  int links = 0;
  if (const IoResult found = FindLeaf(directories_, path, "open", &leaf, &links); !found) return found;
  if (kind == OpenKind::CreateFresh || kind == OpenKind::CreatePrivate) return CreateFresh(leaf, path, kind, fd);
  Followed followed;
  const int flags = kind == OpenKind::ReadOnly ? O_RDONLY : O_RDWR;
  if (const IoResult opened = OpenLeaf(directories_, leaf, flags, true, &links, fd, &followed); !opened) {
    // Made without waiting, an open of a file that another process holds under a
    // lease (a file server for a client's oplock, say) is refused at once, and the
    // holder asked to give it up.
    if (opened.errorNumber() == EWOULDBLOCK) return IoResult::System("open", path, EWOULDBLOCK, Refusal::HeldElsewhere);
    return opened.As("open", path);
  }
  // Opened without waiting, so that a FIFO or a device put under the name cannot
  // hold the run; only a regular file is kept.
  IoResult kept;
  if (S_ISDIR(followed.mode)) {
    kept = IoResult::System("open", path, EISDIR);
  } else if (!S_ISREG(followed.mode)) {
    kept = IoResult::Failure("open", path, "not a regular file");
  } else if (::fcntl(*fd, F_SETFL, 0) != 0) {  // O_NONBLOCK was the one status flag set
    kept = Failed("open", path);
  }
  if (kept) return kept;
  ::close(*fd);
  *fd = -1;
  return kept;
}

// Never writes through a link or into a file someone else placed there: whatever
// has the name goes first, then the file is made exclusively.
IoResult PosixFileSystem::CreateFresh(const Leaf& leaf, const std::string& path, OpenKind kind, int* fd) {
  const int dir = leaf.dir->fd;
  const char* name = leaf.name.c_str();
  struct stat st {};
  if (::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode) && ::unlinkat(dir, name, 0) != 0) {
    return Failed("remove", path);
  }
  const mode_t mode = kind == OpenKind::CreatePrivate ? 0640 : 0666;
  *fd = ::openat(dir, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  return Checked(*fd >= 0, "open", path);
}

IoResult PosixFileSystem::ReadAt(int fd, void* buffer, size_t n, int64_t offset, int64_t* got) {
  for (;;) {
    const ssize_t read = ::pread(fd, buffer, n, static_cast<off_t>(offset));
    *got = read < 0 ? 0 : read;
    if (read >= 0) return {};
    if (errno != EINTR) return Failed("read");
  }
}

IoResult PosixFileSystem::WriteAt(int fd, const void* buffer, size_t n, int64_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (n > 0) {
    const ssize_t put = ::pwrite(fd, bytes, n, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return Failed("write");
    }
    if (put == 0) return IoResult::System("write", "", ENOSPC);
    bytes += put;
    n -= static_cast<size_t>(put);
    offset += put;
  }
  return {};
}

IoResult PosixFileSystem::Size(int fd, int64_t* size) {
  struct stat st {};
  *size = -1;
  if (::fstat(fd, &st) != 0) return Failed("stat");
  *size = st.st_size;
  return {};
}

IoResult PosixFileSystem::Truncate(int fd, int64_t length) {
  return Checked(::ftruncate(fd, static_cast<off_t>(length)) == 0, "truncate");
}

IoResult PosixFileSystem::Sync(int fd) { return Checked(::fsync(fd) == 0, "sync"); }

IoResult PosixFileSystem::Close(int fd) {
  ForgetCacheDrops(fd);  // no later file given this number may have its pages let go of
  (void)TheHostLeases().EndLease(fd);  // the lease goes with the descriptor; its slot must too
  return Checked(::close(fd) == 0, "close");
}

// On the thread that lets go of pages (cache_dropper.h), which forgets the ranges
// still asked for fd first.
IoResult PosixFileSystem::CloseLater(int fd) {
  (void)TheHostLeases().EndLease(fd);
  CloseInBackground(fd);
  return {};
}

bool PosixFileSystem::AwaitLaterCloses() { return AwaitBackgroundCloses(); }

IoResult PosixFileSystem::Remove(const std::string& path) {
  Leaf leaf;
  int links = 0;
  if (const IoResult found = FindLeaf(directories_, path, "remove", &leaf, &links); !found) return found;
  return Checked(::unlinkat(leaf.dir->fd, leaf.name.c_str(), 0) == 0, "remove", path);
}

IoResult PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  Leaf a, b;
  int links = 0;
  if (const IoResult found = FindLeaf(directories_, from, "rename", &a, &links); !found) return found.As("rename", to);
  if (const IoResult found = FindLeaf(directories_, to, "rename", &b, &links); !found) return found;
  return Checked(::renameat(a.dir->fd, a.name.c_str(), b.dir->fd, b.name.c_str()) == 0, "rename", to);
}

IoResult PosixFileSystem::Stat(const std::string& path, FileInfo* info) {
  *info = FileInfo{};
  Leaf leaf;
  int links = 0;
  if (const IoResult found = FindLeaf(directories_, path, "stat", &leaf, &links); !found) {
    return LeadsNowhere(found) ? IoResult{} : found;
  }
  struct statx st {};
  if (::statx(leaf.dir->fd, leaf.name.c_str(), AT_SYMLINK_NOFOLLOW, kStatxFields, &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR ? IoResult{} : Failed("stat", path);
  }
  if (S_ISLNK(st.stx_mode)) {
    info->isSymlink = true;
    info->linkUid = st.stx_uid;
    // What the link leads to is described whoever owns it: the caller judges.
    int fd = -1;
    Followed followed;
    if (!OpenLeaf(directories_, leaf, O_PATH, false, &links, &fd, &followed)) {
      info->exists = true;  // a dangling link still occupies the name
      return {};
    }
    OwnedDescriptor target(fd);
    if (::statx(fd, "", AT_EMPTY_PATH, kStatxFields, &st) != 0) return Failed("stat", path);
  }
  Describe(st, info);
  return {};
}

IoResult PosixFileSystem::StatOpen(int fd, FileInfo* info) {
  *info = FileInfo{};
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH, kStatxFields, &st) != 0) return Failed("stat");
  Describe(st, info);
  return {};
}

IoResult PosixFileSystem::ResolvePath(const std::string& path, std::string* resolved) {
  Leaf leaf;
  int links = 0;
  if (const IoResult found = FindLeaf(directories_, path, "resolve", &leaf, &links); !found) return found;
  if (leaf.name == ".") {
    *resolved = leaf.dir->resolved;
    return {};
  }
  int fd = -1;
  Followed followed;
  if (const IoResult opened = OpenLeaf(directories_, leaf, O_PATH, true, &links, &fd, &followed); !opened) {
    return opened.As("resolve", path);
  }
  OwnedDescriptor reached(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Failed("resolve", path);
  const std::string& base = followed.reached.dir->resolved;
  const std::string full = (base == "/" ? "" : base) + "/" + followed.reached.name;
  if (!S_ISDIR(st.st_mode)) {
    *resolved = full;
    return {};
  }
  // A directory is held from here on, so that its resolved path is this directory.
  DirectoryHandle held;
  if (const IoResult found = directories_.Find(full, "resolve", &held, &links); !found) return found.As("resolve", path);
  *resolved = held->resolved;
  return {};
}

IoResult PosixFileSystem::CurrentDirectory(std::string* path) {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only a buffer too small is worth another try, and only up to a bound.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return Failed("getcwd");
    buffer.resize(buffer.size() * 2);
  }
  *path = buffer.data();
  return {};
}

uint32_t PosixFileSystem::RunUser() { return ::geteuid(); }

// An empty variable names no directory, the same as one that is not set.
bool PosixFileSystem::DriveDirectory(char drive, std::string* directory) {
  const char* value = std::getenv(DriveVariable(drive).c_str());
  *directory = value != nullptr ? value : "";
  return !directory->empty();
}

IoResult PosixFileSystem::LockDirectory(const std::string& dir, int* fd) {
  *fd = -1;
  DirectoryHandle held;
  if (const IoResult found = directories_.Find(dir, "open", &held); !found) {
    return LeadsNowhere(found) ? IoResult::System("open", dir, found.errorNumber(), Refusal::NoSuchFile) : found;
  }
  *fd = ::openat(held->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (*fd < 0) return Failed("open", dir, errno == ENOENT || errno == ENOTDIR ? Refusal::NoSuchFile : Refusal::None);
  if (::flock(*fd, LOCK_EX | LOCK_NB) == 0) return {};
  const IoResult failed = Failed("lock", dir, errno == EWOULDBLOCK ? Refusal::HeldElsewhere : Refusal::None);
  ::close(*fd);
  *fd = -1;
  return failed;
}

namespace {

// A lock of the descriptor's own (not the process's) on the whole file, to the end
// however far the file grows.
struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

}  // namespace

IoResult PosixFileSystem::LockFile(int fd) {
  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return {};
  // EACCES too: POSIX lets a refused record lock say either.
  return Failed("lock", "", errno == EAGAIN || errno == EACCES ? Refusal::HeldElsewhere : Refusal::None);
}

IoResult PosixFileSystem::WaitForFileLock(int fd) {
  struct flock lock = WholeFile(F_WRLCK);
  int result = 0;
  while ((result = ::fcntl(fd, F_OFD_SETLKW, &lock)) != 0 && errno == EINTR) {
  }
  return Checked(result == 0, "lock");
}

IoResult PosixFileSystem::UnlockFile(int fd) {
  struct flock lock = WholeFile(F_UNLCK);
  return Checked(::fcntl(fd, F_OFD_SETLK, &lock) == 0, "unlock");
}

IoResult PosixFileSystem::ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) {
  entries->clear();
  DirectoryHandle held;
  if (const IoResult found = directories_.Find(dir, "list", &held); !found) return found;
  const int fd = ::openat(held->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
  if (d == nullptr) {
    const IoResult failed = Failed("list", dir);
    if (fd >= 0) ::close(fd);
    return failed;
  }
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirEntry entry;
    entry.name = name;
    // The listing tells the kind of most entries; only a link, or a file system
    // that does not say, costs a question.
    struct stat st {};
    if (e->d_type != DT_UNKNOWN && e->d_type != DT_LNK) {
      entry.isRegular = e->d_type == DT_REG;
      entry.isDirectory = e->d_type == DT_DIR;
    } else if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0) {
      entry.isRegular = S_ISREG(st.st_mode);
      entry.isDirectory = S_ISDIR(st.st_mode);
    }
    entries->push_back(std::move(entry));
  }
  ::closedir(d);
  return {};
}

IoResult PosixFileSystem::FreeBytes(const std::string& dir, int64_t* bytes) {
  DirectoryHandle held;
  if (const IoResult found = directories_.Find(dir, "statvfs", &held); !found) return found;
  struct statvfs sv {};
  if (::fstatvfs(held->fd, &sv) != 0) return Failed("statvfs", dir);
  const uint64_t blocks = sv.f_bavail;
  const uint64_t size = sv.f_frsize;
  const uint64_t limit = static_cast<uint64_t>(INT64_MAX);
  *bytes = size != 0 && blocks > limit / size ? INT64_MAX : static_cast<int64_t>(blocks * size);
  return {};
}

IoResult PosixFileSystem::SyncDirectory(const std::string& dir) {
  DirectoryHandle held;
  if (const IoResult found = directories_.Find(dir, "open", &held); !found) return found;
  const int fd = ::openat(held->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Failed("open", dir);
  IoResult result = Checked(::fsync(fd) == 0, "sync", dir);
  result &= Checked(::close(fd) == 0, "close", dir);
  return result;
}

IoResult PosixFileSystem::CopyPermissions(int fd, const FileInfo& like) {
  // Only what differs is changed: a file system without owners or modes (FAT)
  // already gives a new file what the old one has, and refuses any change.
  struct stat now {};
  if (::fstat(fd, &now) != 0) return Failed("stat");
  bool chowned = false;
  if (now.st_uid != like.uid || now.st_gid != like.gid) {
    // Owner and group can only be given where the process may; the caller checks
    // what the file ended with.
    chowned = ::fchown(fd, like.uid, like.gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), like.gid) == 0;
  }
  // A change of owner may clear the set-id bits, so the mode follows it.
  if (!chowned && (now.st_mode & 07777) == like.mode) return {};
  return Checked(::fchmod(fd, static_cast<mode_t>(like.mode)) == 0, "chmod");
}

void PosixFileSystem::StartWriteback(int fd, int64_t offset, int64_t length) {
#ifdef SYNC_FILE_RANGE_WRITE
  (void)::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
#else
  (void)fd;
  (void)offset;
  (void)length;
#endif
}

void PosixFileSystem::DropCache(int fd, int64_t offset, int64_t length) { DropCacheLater(fd, offset, length); }

namespace {

// A file system in memory has no blocks to map: setting space aside there only
// clears pages that the writes then fill again.
bool InMemory(int fd) {
#ifdef __linux__
  struct statfs info {};
  return ::fstatfs(fd, &info) == 0 && (info.f_type == TMPFS_MAGIC || info.f_type == RAMFS_MAGIC);
#else
  (void)fd;
  return false;
#endif
}

}  // namespace

// The space is set aside past the end, the size left to the writes: a file cut short
// by a crash holds only what was written.
IoResult PosixFileSystem::Preallocate(int fd, int64_t offset, int64_t length) {
#ifdef FALLOC_FL_KEEP_SIZE
  if (InMemory(fd)) return IoResult::System("allocate", "", EOPNOTSUPP, Refusal::NotHere);
  while (::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(length)) != 0) {
    if (errno == EINTR) continue;
    const bool notHere = errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL;
    return Failed("allocate", "", notHere ? Refusal::NotHere : Refusal::None);
  }
  return {};
#else
  (void)fd;
  (void)offset;
  (void)length;
  return IoResult::System("allocate", "", ENOSYS, Refusal::NotHere);
#endif
}

IoResult PosixFileSystem::Exchange(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
  Leaf first, second;
  int links = 0;
  if (const IoResult found = FindLeaf(directories_, a, "swap", &first, &links); !found) return found.As("swap", b);
  if (const IoResult found = FindLeaf(directories_, b, "swap", &second, &links); !found) return found;
  if (::renameat2(first.dir->fd, first.name.c_str(), second.dir->fd, second.name.c_str(), RENAME_EXCHANGE) == 0) {
    return {};
  }
  return Failed("swap", b, errno == EINVAL || errno == ENOSYS || errno == ENOTSUP ? Refusal::NotHere : Refusal::None);
#else
  (void)a;
  return IoResult::System("swap", b, ENOSYS, Refusal::NotHere);
#endif
}

IoResult PosixFileSystem::TakeLease(int fd, Lease* lease) { return TheHostLeases().Take(fd, lease); }

namespace {

PosixFileSystem& DefaultPosixFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace

// The directory `path` lies in, as the process's host file system holds it.
int OpenDirectoryOfDefault(const std::string& path) {
  Leaf leaf;
  int links = 0;
  if (!FindLeaf(DefaultPosixFileSystem().directories_, path, "open", &leaf, &links)) return -1;
  return ::openat(leaf.dir->fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

FileSystem& DefaultFileSystem() {
  // A fault removes the temporary files from the directory this file system made
  // them in.
  static const bool opener = (SetDirectoryOpenerForFault(&OpenDirectoryOfDefault), true);
  (void)opener;
  return DefaultPosixFileSystem();
}

}  // namespace vendol
