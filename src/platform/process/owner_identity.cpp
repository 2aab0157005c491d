#include "platform/process/owner_identity.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vendol {
namespace {

IdentityChange Failed(const std::string& what, int error) {
  return {true, "started as root, but could not " + what + " (" + std::strerror(error) +
                    "), so nothing was opened; run Vendol as the BBS's user"};
}

std::string CurrentDirectory() {
  std::string path(4096, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return ".";
  path.resize(std::strlen(path.c_str()));
  return path;
}

}  // namespace

IdentityChange TakeOwnerIdentity() {
  if (::geteuid() != 0) return {};
  struct stat directory {};
  if (::stat(".", &directory) != 0) return Failed("examine the current directory", errno);
  if (directory.st_uid == 0) return {};
  // The owner's own groups where the system knows the user; else the directory's group.
  const passwd* user = ::getpwuid(directory.st_uid);
  const gid_t group = user != nullptr ? user->pw_gid : directory.st_gid;
  const bool grouped = user != nullptr ? ::initgroups(user->pw_name, group) == 0 : ::setgroups(1, &group) == 0;
  if (!grouped || ::setgid(group) != 0 || ::setuid(directory.st_uid) != 0) {
    const int error = errno;  // before the directory's name is looked up
    return Failed("take the identity of the owner of " + CurrentDirectory(), error);
  }
  const std::string name = user != nullptr ? std::string(user->pw_name) + " " : std::string();
  return {false, "started as root: running as user " + name + "(uid " + std::to_string(directory.st_uid) +
                     ", gid " + std::to_string(group) + "), the owner of " + CurrentDirectory() +
                     ", so that nothing the BBS names is opened with root's rights; no action needed"};
}

}  // namespace vendol
