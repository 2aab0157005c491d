#pragma once
// A file system that may only look: it passes every call that reads on to another
// one and carries out none that would change anything. A call that would change a
// file is noted in words instead ("rename /srv/bbs/MSGS/TEMP$$$$.IDX to
// /srv/bbs/MSGS/GENERAL.MIX") and answered as if it had been made, so that a step
// that decides first and acts after (finishing an interrupted replace) tells what it
// would do; an open for writing opens for reading; no file is made, and no lock or
// lease is taken. What it is run on is left byte for byte as it was. Every call of
// FileSystem that may change anything is overridden here: a call added to
// FileSystem is to be added here too, or it reaches the real file system.
#include <map>
#include <string>
#include <vector>

#include "platform/files/forwarding_file_system.h"

namespace vendol {

class ReadOnlyFileSystem final : public ForwardingFileSystem {
 public:
  explicit ReadOnlyFileSystem(FileSystem& inner) : ForwardingFileSystem(inner) {}

  // The changes asked for, in order.
  const std::vector<std::string>& Planned() const { return planned_; }
  // Which path now holds the file that the renames and swaps asked for would leave
  // under path: path itself where none touched it, empty where it would be removed.
  std::string WouldHold(const std::string& path) const;

  IoResult Open(const std::string& path, OpenKind kind, int* fd) override;
  IoResult WriteAt(int fd, const void* buffer, size_t n, int64_t offset) override;
  IoResult Truncate(int fd, int64_t length) override;
  IoResult Sync(int) override { return {}; }
  IoResult Close(int fd) override;
  IoResult CloseLater(int fd) override { return Close(fd); }
  IoResult Remove(const std::string& path) override;
  IoResult Rename(const std::string& from, const std::string& to) override;
  IoResult SyncDirectory(const std::string&) override { return {}; }
  IoResult CopyPermissions(int fd, const FileInfo& like) override;
  IoResult LockDirectory(const std::string& dir, int* fd) override;
  IoResult LockFile(int fd) override;
  IoResult WaitForFileLock(int fd) override { return LockFile(fd); }
  IoResult UnlockFile(int) override { return {}; }
  void StartWriteback(int, int64_t, int64_t) override {}
  IoResult Preallocate(int fd, int64_t offset, int64_t length) override;
  IoResult Exchange(const std::string& a, const std::string& b) override;
  IoResult TakeLease(int fd, Lease* lease) override;

 private:
  void Plan(std::string step) { planned_.push_back(std::move(step)); }
  std::string PathOf(int fd) const;

  std::vector<std::string> planned_;
  std::map<std::string, std::string> moved_;  // a name the steps touched -> what it would hold
  std::map<int, std::string> paths_;  // the open descriptors, for naming what they would write
};

}  // namespace vendol
