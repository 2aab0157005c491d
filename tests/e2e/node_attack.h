#pragma once
// What the tests of a node's attacks on a run share: the node (a user with no
// account, who may write the BBS's directories), the owner of the decoy files it
// aims at, a link of the node's made in one step, and what a test keeps of a file it
// expects nobody to touch.
#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "fixture/bbs_fixture.h"

namespace vendol::e2e {

inline constexpr uid_t kNode = 54321;
inline constexpr uid_t kOther = 54322;

// Puts a link of the node's to `target` under `name` in one step, as the node would
// make it: never for a moment a link of root's.
inline bool LinkOfTheNode(const std::string& target, const std::string& name) {
  const std::string made = name + ".link";
  return ::symlink(target.c_str(), made.c_str()) == 0 && ::lchown(made.c_str(), kNode, kNode) == 0 &&
         ::rename(made.c_str(), name.c_str()) == 0;
}

// Its bytes, owner, group and mode, as the name itself shows them (a link is not
// followed).
struct FileLook {
  std::string bytes;
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;
  bool operator==(const FileLook&) const = default;
};

inline void PrintTo(const FileLook& look, std::ostream* out) {
  *out << "user " << look.uid << ", group " << look.gid << ", mode " << std::oct << look.mode << std::dec << ", "
       << look.bytes.size() << " bytes";
}

inline FileLook LookAt(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {fixture::ReadFile(path), st.st_uid, st.st_gid, st.st_mode & 07777};
}

}  // namespace vendol::e2e
