#pragma once
// The FileSystem of the host, by direct system calls. Every directory is reached
// once, by a walk that follows no link the owner rule refuses, and held by its
// descriptor (directory_table.h); every file is then reached relative to it, its
// last name never followed where it is a link that the rule refuses, and never
// opened where it is not a regular file (leaf_open.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/directory_table.h"
#include "platform/files/file_system.h"
#include "platform/files/leaf_open.h"

namespace vendol {

class PosixFileSystem final : public FileSystem {
 public:
  IoResult Open(const std::string& path, OpenKind kind, int* fd) override;
  IoResult ReadAt(int fd, void* buffer, size_t n, int64_t offset, int64_t* got) override;
  IoResult WriteAt(int fd, const void* buffer, size_t n, int64_t offset) override;
  IoResult Size(int fd, int64_t* size) override;
  IoResult Truncate(int fd, int64_t length) override;
  IoResult Sync(int fd) override;
  IoResult Close(int fd) override;
  IoResult CloseLater(int fd) override;
  bool AwaitLaterCloses() override;
  IoResult Remove(const std::string& path) override;
  IoResult Rename(const std::string& from, const std::string& to) override;
  IoResult Stat(const std::string& path, FileInfo* info) override;
  IoResult ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) override;
  IoResult FreeBytes(const std::string& dir, int64_t* bytes) override;
  IoResult SyncDirectory(const std::string& dir) override;
  IoResult CopyPermissions(int fd, const FileInfo& like) override;
  IoResult StatOpen(int fd, FileInfo* info) override;
  IoResult ResolvePath(const std::string& path, std::string* resolved) override;
  IoResult CurrentDirectory(std::string* path) override;
  uint32_t RunUser() override;
  bool DriveDirectory(char drive, std::string* directory) override;
  IoResult LockDirectory(const std::string& dir, int* fd) override;
  IoResult LockFile(int fd) override;
  IoResult WaitForFileLock(int fd) override;
  IoResult UnlockFile(int fd) override;
  void StartWriteback(int fd, int64_t offset, int64_t length) override;
  IoResult Preallocate(int fd, int64_t offset, int64_t length) override;
  void DropCache(int fd, int64_t offset, int64_t length) override;
  IoResult Exchange(const std::string& a, const std::string& b) override;
  IoResult TakeLease(int fd, Lease* lease) override;

 private:
  friend int OpenDirectoryOfDefault(const std::string& path);
  IoResult CreateFresh(const Leaf& leaf, const std::string& path, OpenKind kind, int* fd);
  DirectoryTable directories_;
};

// The host file system of the process.
FileSystem& DefaultFileSystem();

}  // namespace vendol
