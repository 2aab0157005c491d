#pragma once
// The host file system as the rest of the platform layer sees it. Production code
// uses PosixFileSystem; tests wrap it to make chosen operations fail.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vendol {

struct FileInfo {
  bool exists = false;
  bool isRegular = false;
  bool isDirectory = false;
  bool isSymlink = false;  // the path itself is a symbolic link (not followed)
  int64_t size = 0;
  uint32_t mode = 0;  // permission bits
  uint32_t uid = 0;
  uint32_t gid = 0;
};

struct DirEntry {
  std::string name;
  bool isRegular = false;
  bool isDirectory = false;
  int64_t size = 0;
};

enum class OpenKind {
  ReadOnly,
  ReadWrite,    // an existing file, for reading and writing
  CreateFresh,  // a new empty file; an existing file or link of that name is removed first
};

// Every call reports failure by its result (false or -1) and leaves errno set.
// Paths are host paths; the DOS name mapping happens above this layer.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Returns a descriptor, or -1.
  virtual int Open(const std::string& path, OpenKind kind) = 0;
  // Reads at most n bytes at offset; returns the count (0 at the end), or -1.
  virtual int64_t ReadAt(int fd, void* buffer, size_t n, int64_t offset) = 0;
  // Writes all n bytes at offset; a short write is a failure.
  virtual bool WriteAt(int fd, const void* buffer, size_t n, int64_t offset) = 0;
  // Size of the open file in bytes, or -1.
  virtual int64_t Size(int fd) = 0;
  virtual bool Truncate(int fd, int64_t length) = 0;
  virtual bool Sync(int fd) = 0;
  virtual bool Close(int fd) = 0;
  virtual bool Remove(const std::string& path) = 0;
  // Atomically replaces `to` by `from`.
  virtual bool Rename(const std::string& from, const std::string& to) = 0;
  // Information on a path without following a final symbolic link for isSymlink;
  // the other fields describe the target. False only when the query itself fails.
  virtual bool Stat(const std::string& path, FileInfo* info) = 0;
  virtual bool ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) = 0;
  virtual bool FreeBytes(const std::string& dir, int64_t* bytes) = 0;
  virtual bool SyncDirectory(const std::string& dir) = 0;
  // Gives `path` the permission bits and, where permitted, the owner and group of `like`.
  virtual bool CopyPermissions(const std::string& path, const FileInfo& like) = 0;
  // A hint: start writing this range of the file to disk now, without waiting, so
  // that a later Sync has little left to do. Changes nothing a reader can see.
  virtual void StartWriteback(int /*fd*/, int64_t /*offset*/, int64_t /*length*/) {}
};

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
  void StartWriteback(int fd, int64_t offset, int64_t length) override;
};

// The host file system of the process.
FileSystem& DefaultFileSystem();

}  // namespace vendol
