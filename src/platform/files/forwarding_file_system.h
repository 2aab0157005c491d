/*
 * Hands each call with its arguments to the wrapped file system and returns the answer unchanged,
 * keeping no state but the reference to it. Descriptors therefore belong to the wrapped object and
 * mean the same on either side. A derived class sees only calls made on the wrapper itself, not
 * those the wrapped object makes on its own methods.
 */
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
  // The wrapped object is held by reference and not owned, so it must outlive the wrapper.
  explicit ForwardingFileSystem(FileSystem& inner = DefaultFileSystem()) : inner_(inner) {}

  IoResult Open(const std::string& path, OpenKind kind, int* fd) override { return inner_.Open(path, kind, fd); }
  IoResult ReadAt(int fd, void* buffer, size_t n, int64_t offset, int64_t* got) override {
    return inner_.ReadAt(fd, buffer, n, offset, got);
  }
  IoResult WriteAt(int fd, const void* buffer, size_t n, int64_t offset) override {
    return inner_.WriteAt(fd, buffer, n, offset);
  }
  IoResult Size(int fd, int64_t* size) override { return inner_.Size(fd, size); }
  IoResult Truncate(int fd, int64_t length) override { return inner_.Truncate(fd, length); }
  IoResult Sync(int fd) override { return inner_.Sync(fd); }
  IoResult Close(int fd) override { return inner_.Close(fd); }
  // Goes to the inner CloseLater, not to this object's Close as the inherited default would, so a
  // derived class that watches closes must override both.
  IoResult CloseLater(int fd) override { return inner_.CloseLater(fd); }
  // The inherited default answers false at once, which would hide closes still pending in the
  // wrapped file system.
  bool AwaitLaterCloses() override { return inner_.AwaitLaterCloses(); }
  IoResult Remove(const std::string& path) override { return inner_.Remove(path); }
  IoResult Rename(const std::string& from, const std::string& to) override { return inner_.Rename(from, to); }
  IoResult Stat(const std::string& path, FileInfo* info) override { return inner_.Stat(path, info); }
  IoResult ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) override {
    return inner_.ListDirectory(dir, entries);
  }
  IoResult FreeBytes(const std::string& dir, int64_t* bytes) override { return inner_.FreeBytes(dir, bytes); }
  IoResult SyncDirectory(const std::string& dir) override { return inner_.SyncDirectory(dir); }
  IoResult CopyPermissions(int fd, const FileInfo& like) override { return inner_.CopyPermissions(fd, like); }
  IoResult StatOpen(int fd, FileInfo* info) override { return inner_.StatOpen(fd, info); }
  IoResult ResolvePath(const std::string& path, std::string* resolved) override {
    return inner_.ResolvePath(path, resolved);
  }
  IoResult CurrentDirectory(std::string* path) override { return inner_.CurrentDirectory(path); }
  uint32_t RunUser() override { return inner_.RunUser(); }
  bool DriveDirectory(char drive, std::string* directory) override {
    return inner_.DriveDirectory(drive, directory);
  }
  IoResult LockDirectory(const std::string& dir, int* fd) override { return inner_.LockDirectory(dir, fd); }
  IoResult LockFile(int fd) override { return inner_.LockFile(fd); }
  IoResult WaitForFileLock(int fd) override { return inner_.WaitForFileLock(fd); }
  IoResult UnlockFile(int fd) override { return inner_.UnlockFile(fd); }
  // The base class gives this hint an empty body, so without this override it would be lost with
  // no compile error; DropCache is alike.
  void StartWriteback(int fd, int64_t offset, int64_t length) override {
    inner_.StartWriteback(fd, offset, length);
  }
  void DropCache(int fd, int64_t offset, int64_t length) override { inner_.DropCache(fd, offset, length); }
  // Forwarded because the default refuses with NotHere, even where the wrapped file system can set
  // space aside.
  IoResult Preallocate(int fd, int64_t offset, int64_t length) override {
    return inner_.Preallocate(fd, offset, length);
  }
  IoResult Exchange(const std::string& a, const std::string& b) override { return inner_.Exchange(a, b); }
  // The lease later ends through the keeper stored in it, not through this wrapper, so an override
  // here sees only the taking.
  IoResult TakeLease(int fd, Lease* lease) override { return inner_.TakeLease(fd, lease); }

 protected:
  // For derived classes, whose overrides can reach the wrapped file system directly through it.
  FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
};

}  // namespace vendol
