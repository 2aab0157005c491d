#pragma once
// The directories a run works in, each reached once and then only through its
// descriptor. Anyone who may write the BBS's directories may try to steer the run by
// putting a symbolic link where a directory was, or by swapping one between two
// uses of the same name; so a directory is opened by a walk, one component at a time,
// that follows a link only where the kernel's protected_symlinks rule would (its
// owner is root, or owns both the directory the link lives in and the link's
// target), and every later use of the same text is the same directory. Every file
// operation of PosixFileSystem is then made relative to such a descriptor.
#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

#include "platform/files/io_result.h"

namespace vendol {

// A directory reached by the walk: an O_PATH descriptor, and its absolute path with
// every link resolved. Closed when the last user lets go of it.
struct HeldDirectory {
  HeldDirectory(int descriptor, std::string path) : fd(descriptor), resolved(std::move(path)) {}
  ~HeldDirectory();
  HeldDirectory(const HeldDirectory&) = delete;
  HeldDirectory& operator=(const HeldDirectory&) = delete;
  const int fd;
  const std::string resolved;
};
using DirectoryHandle = std::shared_ptr<const HeldDirectory>;

// How many links one resolution follows at most, as the kernel's own bound.
constexpr int kMaxLinksFollowed = 40;

class DirectoryTable final {
 public:
  // The directory `dir` names ("" is the current directory), walked at its first
  // use; a failure is told as `operation` on `dir`. *links counts the links followed so far
  // by the resolution this is part of.
  IoResult Find(const std::string& dir, const char* operation, DirectoryHandle* held, int* links);
  IoResult Find(const std::string& dir, const char* operation, DirectoryHandle* held) {
    int links = 0;
    return Find(dir, operation, held, &links);
  }

 private:
  // The text a directory is known by: absolute, or relative to the current directory
  // that was current when it was walked (its device and inode in the text).
  static bool Key(const std::string& dir, std::string* key, bool* relative);
  DirectoryHandle Known(const std::string& key);
  // The longest known directory that `key` starts with; empty when none.
  DirectoryHandle KnownPrefix(const std::string& key, size_t* used);
  void Remember(const std::string& key, const DirectoryHandle& held);

  std::mutex mutex_;
  std::map<std::string, DirectoryHandle> held_;
  std::deque<std::string> order_;  // the oldest first, forgotten first when too many are held
};

// The owner of the file fd is open on (an O_PATH descriptor will do); -1 where the
// system does not say. The owner rule is judged on descriptors, never on names.
uid_t OwnerOfDescriptor(int fd);
// The text of the link open as linkFd (O_PATH | O_NOFOLLOW).
IoResult ReadLinkText(int linkFd, std::string* target);

// Walks `path` from the directory `start` (whose absolute path is `startText`), as
// DirectoryTable does: *fd is an O_PATH descriptor of the directory reached, *text
// its absolute path.
IoResult WalkDirectory(int start, const std::string& startText, const std::string& path, int* links, int* fd,
                       std::string* text);

}  // namespace vendol
