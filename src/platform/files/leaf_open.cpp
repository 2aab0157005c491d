#include "platform/files/leaf_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_system.h"
#include "platform/files/owned_descriptor.h"

namespace vendol {
namespace {

// A link is told by the descriptor opened for it; what else it is, is kept for the
// caller.
bool IsLink(int fd, uid_t* owner, mode_t* mode) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  *mode = st.st_mode;
  *owner = st.st_uid;
  return S_ISLNK(st.st_mode);
}

uid_t OwnerOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

// The link's target, taken from the link's own directory where it is relative.
IoResult TargetOf(int linkFd, const Leaf& leaf, std::string* target) {
  std::string buffer(4096, '\0');
  const ssize_t n = ::readlinkat(linkFd, "", buffer.data(), buffer.size());
  if (n < 0) return DescriptorFailure();
  if (static_cast<size_t>(n) == buffer.size()) return IoResult::System("open", "", ENAMETOOLONG);
  buffer.resize(static_cast<size_t>(n));
  const std::string& base = leaf.dir->resolved;
  *target = buffer.front() == '/' ? buffer : (base == "/" ? "" : base) + "/" + buffer;
  return {};
}

IoResult FollowLink(DirectoryTable& table, const Leaf& leaf, int linkFd, uid_t linkUid, int flags, bool enforce,
                    int* links, int* fd, Followed* followed) {
  if (++*links > kMaxLinksFollowed) return IoResult::System("open", "", ELOOP);
  std::string target;
  Leaf next;
  if (const IoResult read = TargetOf(linkFd, leaf, &target); !read) return read;
  if (const IoResult found = FindLeaf(table, target, "open", &next, links); !found) return found.As("open", "");
  Followed inner;
  if (const IoResult opened = OpenLeaf(table, next, flags, enforce, links, fd, &inner); !opened) return opened;
  followed->viaLink = true;
  followed->linkUid = linkUid;
  followed->reached = inner.reached;
  followed->mode = inner.mode;
  FileInfo seen;
  seen.isSymlink = true;
  seen.linkUid = linkUid;
  seen.uid = OwnerOf(*fd);
  if (!enforce || LinkMayBeFollowed(seen)) return {};
  ::close(*fd);
  *fd = -1;
  return IoResult::Failure("open", "", LinkRefusal(seen).c_str());
}

}  // namespace

IoResult FindLeaf(DirectoryTable& table, const std::string& path, const char* operation, Leaf* leaf, int* links) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const size_t slash = trimmed.rfind('/');
  std::string dir = slash == std::string::npos ? "" : slash == 0 ? "/" : trimmed.substr(0, slash);
  leaf->name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
  if (leaf->name.empty() || leaf->name == "." || leaf->name == "..") {
    // The path names a directory itself: the walk settles where it leads.
    dir = trimmed;
    leaf->name = ".";
  }
  return table.Find(dir, operation, &leaf->dir, links).As(operation, path);
}

IoResult OpenLeaf(DirectoryTable& table, const Leaf& leaf, int flags, bool enforce, int* links, int* fd,
                  Followed* followed) {
  *fd = -1;
  followed->reached = leaf;
  for (;;) {
    OwnedDescriptor opened(::openat(leaf.dir->fd, leaf.name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    uid_t linkUid = 0;
    if (!opened) {
      if (errno != ELOOP) return DescriptorFailure();
      // A link (O_NOFOLLOW refused it): taken itself, to be judged by its descriptor.
      if (!opened.Reset(::openat(leaf.dir->fd, leaf.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC))) {
        return DescriptorFailure();
      }
      if (!IsLink(opened.Get(), &linkUid, &followed->mode)) {
        if (++*links > kMaxLinksFollowed) return IoResult::System("open", "", ELOOP);
        continue;  // the name was changed meanwhile: look again
      }
    } else if (!IsLink(opened.Get(), &linkUid, &followed->mode)) {
      *fd = opened.Release();
      return {};
    }
    return FollowLink(table, leaf, opened.Get(), linkUid, flags, enforce, links, fd, followed);
  }
}

}  // namespace vendol
