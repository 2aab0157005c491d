#pragma once
// The FileSystem of the host, by direct system calls.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace vendol {

class PosixFileSystem final : public FileSystem {
 public:
  int Open(const std::string& path, OpenKind kind) override;
  int64_t ReadAt(int fd, void* buffer, size_t n, int64_t offset) override;
  bool WriteAt(int fd, const void* buffer, size_t n, int64_t offset) override;
  int64_t Size(int fd) override;
  bool Truncate(int fd, int64_t length) override;
  bool Sync(int fd) override;
  bool Close(int fd) override;
  bool Remove(const std::string& path) override;
  bool Rename(const std::string& from, const std::string& to) override;
  bool Stat(const std::string& path, FileInfo* info) override;
  bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) override;
  bool FreeBytes(const std::string& dir, int64_t* bytes) override;
  bool SyncDirectory(const std::string& dir) override;
  bool CopyPermissions(const std::string& path, const FileInfo& like) override;
  bool StatOpen(int fd, FileInfo* info) override;
  bool ResolvePath(const std::string& path, std::string* resolved) override;
  bool CurrentDirectory(std::string* path) override;
  bool DriveDirectory(char drive, std::string* directory) override;
  int LockDirectory(const std::string& dir) override;
  bool LockFile(int fd) override;
  void StartWriteback(int fd, int64_t offset, int64_t length) override;
  bool Exchange(const std::string& a, const std::string& b) override;
  bool TakeLease(int fd) override;
  bool ReleaseLease(int fd) override;
  bool LeaseBroken(int fd) override;
  void HoldLeaseBreaks(bool hold) override;
};

// The host file system of the process.
FileSystem& DefaultFileSystem();

}  // namespace vendol
