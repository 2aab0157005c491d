#pragma once
// A file system that passes every call to another one. Wrappers that change a few
// calls (tests that make operations fail, count them or fake their results) derive
// from it and override only those, so a call added to FileSystem reaches the real
// file system through every wrapper without each one having to learn it.
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/posix_file_system.h"

namespace vendol {

class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner = DefaultFileSystem()) : inner_(inner) {}

  int Open(const std::string& path, OpenKind kind) override { return inner_.Open(path, kind); }
  int64_t ReadAt(int fd, void* buffer, size_t n, int64_t offset) override {
    return inner_.ReadAt(fd, buffer, n, offset);
  }
  bool WriteAt(int fd, const void* buffer, size_t n, int64_t offset) override {
    return inner_.WriteAt(fd, buffer, n, offset);
  }
  int64_t Size(int fd) override { return inner_.Size(fd); }
  bool Truncate(int fd, int64_t length) override { return inner_.Truncate(fd, length); }
  bool Sync(int fd) override { return inner_.Sync(fd); }
  bool Close(int fd) override { return inner_.Close(fd); }
  bool Remove(const std::string& path) override { return inner_.Remove(path); }
  bool Rename(const std::string& from, const std::string& to) override { return inner_.Rename(from, to); }
  bool Stat(const std::string& path, FileInfo* info) override { return inner_.Stat(path, info); }
  bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) override {
    return inner_.ListDirectory(dir, entries);
  }
  bool FreeBytes(const std::string& dir, int64_t* bytes) override { return inner_.FreeBytes(dir, bytes); }
  bool SyncDirectory(const std::string& dir) override { return inner_.SyncDirectory(dir); }
  bool CopyPermissions(const std::string& path, const FileInfo& like) override {
    return inner_.CopyPermissions(path, like);
  }
  bool StatOpen(int fd, FileInfo* info) override { return inner_.StatOpen(fd, info); }
  bool ResolvePath(const std::string& path, std::string* resolved) override {
    return inner_.ResolvePath(path, resolved);
  }
  bool CurrentDirectory(std::string* path) override { return inner_.CurrentDirectory(path); }
  bool DriveDirectory(char drive, std::string* directory) override {
    return inner_.DriveDirectory(drive, directory);
  }
  int LockDirectory(const std::string& dir) override { return inner_.LockDirectory(dir); }
  bool LockFile(int fd) override { return inner_.LockFile(fd); }
  void StartWriteback(int fd, int64_t offset, int64_t length) override {
    inner_.StartWriteback(fd, offset, length);
  }
  bool Exchange(const std::string& a, const std::string& b) override { return inner_.Exchange(a, b); }
  bool TakeLease(int fd) override { return inner_.TakeLease(fd); }
  bool ReleaseLease(int fd) override { return inner_.ReleaseLease(fd); }
  bool LeaseBroken(int fd) override { return inner_.LeaseBroken(fd); }
  void HoldLeaseBreaks(bool hold) override { inner_.HoldLeaseBreaks(hold); }

 protected:
  FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace vendol
