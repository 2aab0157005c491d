/*
 * Looks up host accounts and file ownership, and switches the process to another identity. Lookups
 * copy the system's answers into plain values, and most failures travel as text built from errno,
 * where an empty string means none. TakeIdentity changes the ids in a fixed order, then has
 * CheckIdentity read them back from the kernel, so success rests on what the process has become.
 */
#include "platform/process/owner_identity.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace vendol {
namespace {

std::string Why(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

// The mask drops the file type bits: a regular file's 0100644 is kept as 0644.
Ownership OwnershipOf(const struct stat& st) { return {st.st_uid, st.st_gid, st.st_mode & 07777u}; }

// The entry points to static storage that a later lookup may overwrite, so the name is copied out
// here.
UserAccount FromEntry(const passwd* entry) {
  if (entry == nullptr) return {};
  return {true, entry->pw_name, entry->pw_uid, entry->pw_gid};
}

// Makes group lists comparable as sets: {5, 3, 5} and {3, 5} both become {3, 5}.
std::vector<uint32_t> Sorted(std::vector<uint32_t> ids) {
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// What the process now is, compared with what was asked for.
std::string CheckIdentity(const Identity& wanted) {
  uid_t ruid = 0, euid = 0, suid = 0;
  gid_t rgid = 0, egid = 0, sgid = 0;
  if (::getresuid(&ruid, &euid, &suid) != 0) return Why("getresuid", errno);
  if (::getresgid(&rgid, &egid, &sgid) != 0) return Why("getresgid", errno);
  if (ruid != wanted.uid || euid != wanted.uid || suid != wanted.uid) return "the user ids are not the ones asked for";
  if (rgid != wanted.gid || egid != wanted.gid || sgid != wanted.gid) return "the group ids are not the ones asked for";
  // A size of zero only asks how many groups there are; the second call must then return exactly
  // that many.
  const int count = ::getgroups(0, nullptr);
  if (count < 0) return Why("getgroups", errno);
  std::vector<gid_t> now(static_cast<size_t>(count));
  if (count > 0 && ::getgroups(count, now.data()) != count) return Why("getgroups", errno);
  if (Sorted({now.begin(), now.end()}) != Sorted(wanted.groups)) {
    return "the supplementary groups are not the ones asked for";
  }
  return "";
}

}  // namespace

bool StartedAsRoot() { return ::geteuid() == 0; }

uint32_t EffectiveUser() { return ::geteuid(); }

UserAccount AccountOf(uint32_t uid) { return FromEntry(::getpwuid(uid)); }

UserAccount AccountNamed(const std::string& name) { return FromEntry(::getpwnam(name.c_str())); }

bool CurrentDirectoryOwner(Ownership* owner, std::string* failure) {
  struct stat directory {};
  if (::stat(".", &directory) != 0) {
    *failure = Why("stat", errno);
    return false;
  }
  *owner = OwnershipOf(directory);
  return true;
}

FileStart ReadOwnFileStart(const char* name, size_t most) {
  FileStart start;
  // O_NONBLOCK lets the open of a FIFO return at once, so the S_ISREG test on the descriptor can
  // turn it down before any read.
  const int fd = ::open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    start.missing = errno == ENOENT;
    start.failure = Why("open", errno);
    return start;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) start.failure = Why("fstat", errno);
  start.owner = OwnershipOf(st);
  if (start.failure.empty() && !S_ISREG(st.st_mode)) start.failure = "not a regular file";
  start.bytes.assign(most, '\0');
  size_t got = 0;
  while (start.failure.empty() && got < most) {
    const ssize_t n = ::read(fd, start.bytes.data() + got, most - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) start.failure = Why("read", errno);
    // Zero is the end of the file: a file shorter than `most` is a success, and the resize below
    // trims the unused zeros.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  start.bytes.resize(got);
  start.read = start.failure.empty();
  (void)::close(fd);  // only read
  return start;
}

bool GroupsOf(const UserAccount& user, std::vector<uint32_t>* groups) {
  int count = 64;
  std::vector<gid_t> found;
  for (int tries = 0; tries < 4; ++tries) {
    found.resize(static_cast<size_t>(count));
    const int asked = count;
    if (::getgrouplist(user.name.c_str(), user.gid, found.data(), &count) >= 0) {
      found.resize(static_cast<size_t>(count));
      groups->assign(found.begin(), found.end());
      return true;
    }
    // When the call left no larger count to retry with, the room grows fourfold: 64, 256, 1024,
    // 4096, then the loop gives up.
    if (count <= asked) count = asked * 4;
  }
  return false;
}

// Nothing is rolled back: a failure midway leaves the earlier changes in place.
std::string TakeIdentity(const Identity& identity) {
  if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return Why("prctl(PR_SET_NO_NEW_PRIVS)", errno);
  const std::vector<gid_t> groups(identity.groups.begin(), identity.groups.end());
  // Groups first, then the group, then the user: once the user is given up, the
  // others can no longer be changed.
  if (::setgroups(groups.size(), groups.data()) != 0) return Why("setgroups", errno);
  if (::setresgid(identity.gid, identity.gid, identity.gid) != 0) return Why("setresgid", errno);
  if (::setresuid(identity.uid, identity.uid, identity.uid) != 0) return Why("setresuid", errno);
  return CheckIdentity(identity);
}

}  // namespace vendol
