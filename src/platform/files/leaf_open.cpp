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
// caller. A descriptor that cannot be looked at (a disk error) fails the open: it
// is not told as a file of another type.
IoResult LookAt(int fd, uid_t* owner, mode_t* mode, bool* link) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return DescriptorFailure();
  *mode = st.st_mode;
  *owner = st.st_uid;
  *link = S_ISLNK(st.st_mode);
  return {};
}

// The link's target, taken from the link's own directory where it is relative.
IoResult TargetOf(int linkFd, const Leaf& leaf, std::string* target) {
  std::string text;
  if (const IoResult read = ReadLinkText(linkFd, &text); !read) return read;
  const std::string& base = leaf.dir->resolved;
  *target = text.front() == '/' ? text : (base == "/" ? "" : base) + "/" + text;
  return {};
}

bool SameInode(int a, int b) {
  struct stat first {}, second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

// The file the chain of links ended at, opened for real once it was judged: by its
// last name, never followed, and only where that is still the file judged.
IoResult OpenJudged(const Followed& inner, int looked, int flags, int* fd) {
  OwnedDescriptor opened(::openat(inner.reached.dir->fd, inner.reached.name.c_str(),
                                  flags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!opened) return DescriptorFailure();
  if (!SameInode(opened.Get(), looked)) {
    return IoResult::Failure("open", "", "changed by another program while it was opened");
  }
  *fd = opened.Release();
  return {};
}

// What the link leads to is first only looked at (O_PATH): its owner judged by the
// rule and its type by the caller before anything opens it for reading or writing,
// which for a device (a serial line) could already act.
IoResult FollowLink(DirectoryTable& table, const Leaf& leaf, int linkFd, uid_t linkUid, int flags, bool enforce,
                    int* links, int* fd, Followed* followed) {
  if (++*links > kMaxLinksFollowed) return IoResult::System("open", "", ELOOP);
  std::string target;
  Leaf next;
  if (const IoResult read = TargetOf(linkFd, leaf, &target); !read) return read;
  if (const IoResult found = FindLeaf(table, target, "open", &next, links); !found) return found.As("open", "");
  Followed inner;
  int lookFd = -1;
  if (const IoResult looked = OpenLeaf(table, next, O_PATH, enforce, links, &lookFd, &inner); !looked) return looked;
  OwnedDescriptor looked(lookFd);
  followed->viaLink = true;
  followed->linkUid = linkUid;
  followed->reached = inner.reached;
  followed->mode = inner.mode;
  FileInfo seen;
  seen.isSymlink = true;
  seen.linkUid = linkUid;
  seen.uid = OwnerOfDescriptor(looked.Get());
  if (enforce && !LinkMayBeFollowed(seen)) return IoResult::Failure("open", "", LinkRefusal(seen).c_str());
  // Only a regular file is opened for real; anything else goes back as looked at,
  // for the caller to refuse by its type.
  if ((flags & O_PATH) != 0 || !S_ISREG(inner.mode)) {
    *fd = looked.Release();
    return {};
  }
  return OpenJudged(inner, looked.Get(), flags, fd);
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
    const bool refusedAsLink = !opened && errno == ELOOP;
    if (!opened && !refusedAsLink) return DescriptorFailure();
    // A link (O_NOFOLLOW refused it): taken itself, to be judged by its descriptor.
    if (refusedAsLink && !opened.Reset(::openat(leaf.dir->fd, leaf.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC))) {
      return DescriptorFailure();
    }
    uid_t linkUid = 0;
    bool link = false;
    if (const IoResult looked = LookAt(opened.Get(), &linkUid, &followed->mode, &link); !looked) return looked;
    if (!link && refusedAsLink) {
      if (++*links > kMaxLinksFollowed) return IoResult::System("open", "", ELOOP);
      continue;  // the name was changed meanwhile: look again
    }
    if (!link) {
      *fd = opened.Release();
      return {};
    }
    return FollowLink(table, leaf, opened.Get(), linkUid, flags, enforce, links, fd, followed);
  }
}

}  // namespace vendol
