/*
 * Turns a directory's text into an O_PATH descriptor by opening one component at a time, and keeps
 * the result for later requests. Find makes a key from the text, looks for it or a known parent,
 * and has WalkDirectory do whatever part is left. The walk and FollowDirectoryLink call each
 * other, since a link's target is itself a path to be walked; one link counter runs through both.
 * The mutex guards the table in Known and Remember alone, so the walk itself runs unlocked.
 */
#include "platform/files/directory_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/owned_descriptor.h"

namespace vendol {
namespace {

// Enough for every directory of a BBS, its drives and the log's; a test process that
// makes many directories forgets the oldest.
constexpr size_t kMaxHeld = 256;

// Empty and "." parts go, but ".." stays, because the part before it may be a link whose parent
// lies elsewhere: "/a//./b/../c" gives a, b, "..", c. The slash added at the end flushes the last
// part.
std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  std::string current;
  for (const char c : path + "/") {
    if (c != '/') {
      current += c;
      continue;
    }
    if (!current.empty() && current != ".") parts.push_back(current);
    current.clear();
  }
  return parts;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += "/" + part;
  return text;
}

// "/a/b" gives "/a"; "/a" and "/" both give "/", so going up never leaves the root.
std::string Parent(const std::string& text) {
  const size_t slash = text.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : text.substr(0, slash);
}

std::string DirectoryLinkRefusal(uid_t link, uid_t directory, uid_t target) {
  return "a symbolic link of user " + std::to_string(link) + " in a directory of user " + std::to_string(directory) +
         " to a directory of user " + std::to_string(target) +
         ", followed only where its owner is root or owns both";
}

// The directory a link on the way leads to, walked from the root or from the link's
// own directory, and taken only under the owner rule.
IoResult FollowDirectoryLink(int directory, const std::string& directoryText, int linkFd, int* links, int* fd,
                             std::string* text) {
  // Counted before the target is walked, so links that lead to each other end with ELOOP: the 40th
  // is followed, the 41st refused.
  if (++*links > kMaxLinksFollowed) return IoResult::System("open", "", ELOOP);
  std::string target;
  if (const IoResult read = ReadLinkText(linkFd, &target); !read) return read;
  OwnedDescriptor root;
  const bool absolute = !target.empty() && target.front() == '/';
  if (absolute && !root.Reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC))) return DescriptorFailure();
  int reached = -1;
  const IoResult walked =
      WalkDirectory(absolute ? root.Get() : directory, absolute ? "/" : directoryText, target, links, &reached, text);
  if (!walked) return walked;
  // Owned before the owner rule is judged, so a refusal closes the descriptor too.
  OwnedDescriptor held(reached);
  const uid_t link = OwnerOfDescriptor(linkFd), owner = OwnerOfDescriptor(directory), targetOwner = OwnerOfDescriptor(reached);
  if (link != 0 && (link != owner || link != targetOwner)) {
    return IoResult::Failure("open", "", DirectoryLinkRefusal(link, owner, targetOwner).c_str());
  }
  *fd = held.Release();
  return {};
}

}  // namespace

uid_t OwnerOfDescriptor(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

IoResult ReadLinkText(int linkFd, std::string* target) {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlinkat(linkFd, "", buffer.data(), buffer.size());
  if (n < 0) return DescriptorFailure();
  // A full buffer may hold a text cut short, so 4095 bytes is the longest target accepted.
  if (static_cast<size_t>(n) == buffer.size()) return IoResult::System("open", "", ENAMETOOLONG);
  buffer.resize(static_cast<size_t>(n));
  *target = buffer;
  return {};
}

HeldDirectory::~HeldDirectory() { ::close(fd); }

IoResult WalkDirectory(int start, const std::string& startText, const std::string& path, int* links, int* fd,
                       std::string* text) {
  // A duplicate, so that the caller's descriptor stays open and its own whatever the walk does.
  OwnedDescriptor current(::fcntl(start, F_DUPFD_CLOEXEC, 0));
  if (!current) return DescriptorFailure();
  std::string at = startText;
  for (const std::string& name : Components(path)) {
    // Opened from the descriptor reached, not worked out from the given text. The text can be
    // shortened to match because it holds no links by now.
    if (name == "..") {
      if (!current.Reset(::openat(current.Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC))) return DescriptorFailure();
      at = Parent(at);
      continue;
    }
    // With O_PATH and O_NOFOLLOW a link is opened itself, so its type, owner and text are all
    // taken from one descriptor, even if the name is swapped meanwhile.
    OwnedDescriptor next(::openat(current.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!next || ::fstat(next.Get(), &st) != 0) return DescriptorFailure();
    if (S_ISLNK(st.st_mode)) {
      int reached = -1;
      // `at` is both the starting text and the result; that works because the walk copies the
      // first before it writes the second.
      if (const IoResult r = FollowDirectoryLink(current.Get(), at, next.Get(), links, &reached, &at); !r) return r;
      current.Reset(reached);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return IoResult::System("open", "", ENOTDIR);
    current.Reset(next.Release());
    at = (at == "/" ? "" : at) + "/" + name;
  }
  *fd = current.Release();
  *text = at;
  return {};
}

bool DirectoryTable::Key(const std::string& dir, std::string* key, bool* relative) {
  const std::string parts = Joined(Components(dir));
  *relative = dir.empty() || dir.front() != '/';
  if (!*relative) {
    *key = parts.empty() ? "/" : parts;
    return true;
  }
  // The same relative text means another directory once the current one changes.
  struct stat st {};
  if (::stat(".", &st) != 0) return false;
  *key = "@" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + parts;
  return true;
}

// A directory that was removed since is forgotten: whatever has its name now is
// another one, to be walked to afresh.
DirectoryHandle DirectoryTable::Known(const std::string& key) {
  // The descriptor keeps a removed directory's inode alive, so fstat still succeeds; a link count
  // of 0 is what tells of the removal.
  const std::lock_guard<std::mutex> hold(mutex_);
  const auto found = held_.find(key);
  if (found == held_.end()) return nullptr;
  struct stat st {};
  if (::fstat(found->second->fd, &st) == 0 && st.st_nlink > 0) return found->second;
  held_.erase(found);
  return nullptr;
}

// Tries parents alone, the longest first, as Find has already looked for the whole key. For
// "/a/b/c" with just "/a" held, *used is 2 and "/b/c" is left to walk.
DirectoryHandle DirectoryTable::KnownPrefix(const std::string& key, size_t* used) {
  for (size_t end = key.rfind('/'); end != std::string::npos && end > 0; end = key.rfind('/', end - 1)) {
    if (DirectoryHandle held = Known(key.substr(0, end))) {
      *used = end;
      return held;
    }
  }
  return nullptr;
}

void DirectoryTable::Remember(const std::string& key, const DirectoryHandle& held) {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (held_.count(key) != 0) return;
  // Loops because Known may already have dropped the oldest key from the map, and erasing it again
  // frees no place. A forgotten directory stays open while a caller holds its handle.
  while (held_.size() >= kMaxHeld && !order_.empty()) {
    held_.erase(order_.front());
    order_.pop_front();
  }
  held_[key] = held;
  order_.push_back(key);
}

IoResult DirectoryTable::Find(const std::string& dir, const char* operation, DirectoryHandle* held, int* links) {
  std::string key;
  bool relative = false;
  if (!Key(dir, &key, &relative)) return DescriptorFailure().As(operation, dir);
  if ((*held = Known(key))) return {};
  size_t used = 0;
  DirectoryHandle prefix = relative ? nullptr : KnownPrefix(key, &used);
  OwnedDescriptor start;
  std::string startText = "/";
  if (prefix) {
    startText = prefix->resolved;
  } else if (!start.Reset(::open(relative ? "." : "/", O_PATH | O_DIRECTORY | O_CLOEXEC))) {
    return DescriptorFailure().As(operation, dir);
  } else if (relative) {
    // The walk builds its text from where it starts, so a relative path needs the current
    // directory's absolute path for `resolved` to be absolute.
    std::vector<char> buffer(4096);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr) return DescriptorFailure().As(operation, dir);
    startText = buffer.data();
  }
  int fd = -1;
  std::string text;
  const std::string rest = prefix ? key.substr(used) : relative ? dir : key;
  const IoResult walked = WalkDirectory(prefix ? prefix->fd : start.Get(), startText, rest, links, &fd, &text);
  if (!walked) return walked.As(operation, dir);
  *held = std::make_shared<const HeldDirectory>(fd, text);
  Remember(key, *held);
  // Where the resolved path is used later, it is this same directory.
  Remember(text, *held);
  return {};
}

}  // namespace vendol
