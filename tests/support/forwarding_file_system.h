#pragma once
// A file system that passes every call to the real one; a test overrides only the
// calls it changes.
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace vendol::testing_support {

class ForwardingFileSystem : public FileSystem {
 public:
  int Open(const std::string& path, OpenKind kind) override { return real_.Open(path, kind); }
  int64_t ReadAt(int fd, void* buffer, size_t n, int64_t offset) override {
    return real_.ReadAt(fd, buffer, n, offset);
  }
  bool WriteAt(int fd, const void* buffer, size_t n, int64_t offset) override {
    return real_.WriteAt(fd, buffer, n, offset);
  }
  int64_t Size(int fd) override { return real_.Size(fd); }
  bool Truncate(int fd, int64_t length) override { return real_.Truncate(fd, length); }
  bool Sync(int fd) override { return real_.Sync(fd); }
  bool Close(int fd) override { return real_.Close(fd); }
  bool Remove(const std::string& path) override { return real_.Remove(path); }
  bool Rename(const std::string& from, const std::string& to) override { return real_.Rename(from, to); }
  bool Stat(const std::string& path, FileInfo* info) override { return real_.Stat(path, info); }
  bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) override {
    return real_.ListDirectory(dir, entries);
  }
  bool FreeBytes(const std::string& dir, int64_t* bytes) override { return real_.FreeBytes(dir, bytes); }
  bool SyncDirectory(const std::string& dir) override { return real_.SyncDirectory(dir); }
  bool CopyPermissions(const std::string& path, const FileInfo& like) override {
    return real_.CopyPermissions(path, like);
  }

 protected:
  PosixFileSystem real_;
};

// Refuses to open a file for writing when none of its write permission bits is set,
// as the system does for an ordinary user, also when the tests run as root.
class PermissionCheckingFileSystem final : public ForwardingFileSystem {
 public:
  int Open(const std::string& path, OpenKind kind) override {
    FileInfo info;
    if (kind == OpenKind::ReadWrite && real_.Stat(path, &info) && info.exists && (info.mode & 0222) == 0) {
      return -1;
    }
    return real_.Open(path, kind);
  }
};

}  // namespace vendol::testing_support
