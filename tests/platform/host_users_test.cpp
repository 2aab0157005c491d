// The shared host's users as the attack tests need them: a node in the BBS's group
// may write where the group may, a stranger may not, and each acts with its own ids.
#include "fixture/host_users.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vendol::fixture {
namespace {

TEST(HostUsersTest, ANodeInTheBbsGroupWritesWhereTheGroupMayAndAStrangerDoesNot) {
  if (const std::string why = HostUsers::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  HostUsers users;
  const HostUser bbs = users.Add("bbs");
  const HostUser node = users.Add("node", {bbs});
  const HostUser other = users.Add("other");
  ASSERT_NE(bbs.uid, 0u);
  ASSERT_NE(node.uid, 0u);
  ASSERT_NE(other.uid, 0u);

  const std::string dir = ::testing::TempDir() + "host_users_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  ASSERT_EQ(::mkdir(dir.c_str(), 0770), 0);
  ASSERT_EQ(::chown(dir.c_str(), bbs.uid, bbs.gid), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0770), 0);
  const auto writes = [&dir](const std::string& name) {
    return [path = dir + "/" + name] {
      const int fd = ::creat(path.c_str(), 0600);
      return fd >= 0 && ::close(fd) == 0 ? 0 : 1;
    };
  };
  EXPECT_EQ(RunAs(node, writes("node")), 0);
  EXPECT_EQ(RunAs(other, writes("other")), 1);
  EXPECT_EQ(RunAs(node, [&node] { return ::getuid() == node.uid && ::geteuid() == node.uid ? 0 : 1; }), 0);

  struct stat made {};
  ASSERT_EQ(::stat((dir + "/node").c_str(), &made), 0);
  EXPECT_EQ(made.st_uid, node.uid);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vendol::fixture
