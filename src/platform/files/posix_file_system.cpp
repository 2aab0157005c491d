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

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/files/dos_path.h"
#include "platform/files/file_lease.h"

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

}  // namespace

int PosixFileSystem::Open(const std::string& path, OpenKind kind) {
  switch (kind) {
    case OpenKind::ReadOnly:
      return ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    case OpenKind::ReadWrite:
      return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    case OpenKind::CreateFresh: {
      // Never write through a link or into a file someone else placed there:
      // whatever has the name goes first, then the file is made exclusively.
      struct stat st {};
      if (::lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(path.c_str()) != 0) return -1;
      return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
  }
  errno = EINVAL;
  return -1;
}

int64_t PosixFileSystem::ReadAt(int fd, void* buffer, size_t n, int64_t offset) {
  for (;;) {
    const ssize_t got = ::pread(fd, buffer, n, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

bool PosixFileSystem::WriteAt(int fd, const void* buffer, size_t n, int64_t offset) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (n > 0) {
    const ssize_t put = ::pwrite(fd, bytes, n, static_cast<off_t>(offset));
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (put == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += put;
    n -= static_cast<size_t>(put);
    offset += put;
  }
  return true;
}

int64_t PosixFileSystem::Size(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return st.st_size;
}

bool PosixFileSystem::Truncate(int fd, int64_t length) { return ::ftruncate(fd, static_cast<off_t>(length)) == 0; }

bool PosixFileSystem::Sync(int fd) { return ::fsync(fd) == 0; }

bool PosixFileSystem::Close(int fd) {
  (void)ReleaseWriteLease(fd);  // the lease goes with the descriptor; its slot must too
  return ::close(fd) == 0;
}

bool PosixFileSystem::Remove(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool PosixFileSystem::Stat(const std::string& path, FileInfo* info) {
  *info = FileInfo{};
  struct statx st {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, kStatxFields, &st) != 0) {
    return errno == ENOENT || errno == ENOTDIR;
  }
  info->isSymlink = S_ISLNK(st.stx_mode);
  if (info->isSymlink) info->linkUid = st.stx_uid;
  if (info->isSymlink && ::statx(AT_FDCWD, path.c_str(), 0, kStatxFields, &st) != 0) {
    info->exists = true;  // a dangling link still occupies the name
    return true;
  }
  Describe(st, info);
  return true;
}

bool PosixFileSystem::StatOpen(int fd, FileInfo* info) {
  *info = FileInfo{};
  struct statx st {};
  if (::statx(fd, "", AT_EMPTY_PATH, kStatxFields, &st) != 0) return false;
  Describe(st, info);
  return true;
}

bool PosixFileSystem::ResolvePath(const std::string& path, std::string* resolved) {
  char* full = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (full == nullptr) return false;
  *resolved = full;
  std::free(full);
  return true;
}

bool PosixFileSystem::CurrentDirectory(std::string* path) {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // Only a buffer too small is worth another try, and only up to a bound.
    if (errno != ERANGE || buffer.size() > (1u << 20)) return false;
    buffer.resize(buffer.size() * 2);
  }
  *path = buffer.data();
  return true;
}

// An empty variable names no directory, the same as one that is not set.
bool PosixFileSystem::DriveDirectory(char drive, std::string* directory) {
  const char* value = std::getenv(DriveVariable(drive).c_str());
  *directory = value != nullptr ? value : "";
  return !directory->empty();
}

int PosixFileSystem::LockDirectory(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

bool PosixFileSystem::LockFile(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however far the file grows
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

bool PosixFileSystem::ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) {
  entries->clear();
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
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
  return true;
}

bool PosixFileSystem::FreeBytes(const std::string& dir, int64_t* bytes) {
  struct statvfs sv {};
  if (::statvfs(dir.empty() ? "." : dir.c_str(), &sv) != 0) return false;
  const uint64_t blocks = sv.f_bavail;
  const uint64_t size = sv.f_frsize;
  const uint64_t limit = static_cast<uint64_t>(INT64_MAX);
  *bytes = size != 0 && blocks > limit / size ? INT64_MAX : static_cast<int64_t>(blocks * size);
  return true;
}

bool PosixFileSystem::SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  return ::close(fd) == 0 && ok;
}

bool PosixFileSystem::CopyPermissions(const std::string& path, const FileInfo& like) {
  // Only what differs is changed: a file system without owners or modes (FAT)
  // already gives a new file what the old one has, and refuses any change.
  struct stat now {};
  if (::stat(path.c_str(), &now) != 0) return false;
  bool chowned = false;
  if (now.st_uid != like.uid || now.st_gid != like.gid) {
    // Owner and group can only be given where the process may; the caller checks
    // what the file ended with.
    chowned = ::chown(path.c_str(), like.uid, like.gid) == 0 ||
              ::chown(path.c_str(), static_cast<uid_t>(-1), like.gid) == 0;
  }
  // A change of owner may clear the set-id bits, so the mode follows it.
  if (!chowned && (now.st_mode & 07777) == like.mode) return true;
  return ::chmod(path.c_str(), static_cast<mode_t>(like.mode)) == 0;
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

bool PosixFileSystem::Exchange(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
  (void)a;
  (void)b;
  errno = ENOSYS;
  return false;
#endif
}

bool PosixFileSystem::TakeLease(int fd) { return TakeWriteLease(fd); }

bool PosixFileSystem::ReleaseLease(int fd) { return ReleaseWriteLease(fd); }

bool PosixFileSystem::LeaseBroken(int fd) { return WriteLeaseBroken(fd); }

void PosixFileSystem::HoldLeaseBreaks(bool hold) { HoldWriteLeaseBreaks(hold); }

FileSystem& DefaultFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

}  // namespace vendol
