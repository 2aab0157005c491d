// How the host file system reaches files, on real directories: a symbolic link on
// the way or at the end is followed only under the owner rule, judged by what was
// opened; a directory is the one reached at its first use however its name changes
// later; nothing that is not a regular file is opened, and a FIFO does not hold the
// open; permissions are given to the open file, not to what its name leads to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "fixture/bbs_fixture.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

constexpr uid_t kStranger = 54321;  // owns links made for the test; no user needed

// The effective user is the one the kernel checks when the tests give links and directories to
// another owner.
bool Root() { return ::geteuid() == 0; }

// Both directories hold a GENERAL.MIX, with different texts, so the text that a read returns tells
// which directory was reached.
class SafeWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir.Path("msgs").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.Path("other").c_str(), 0755), 0);
    fixture::WriteFile(dir.Path("msgs/GENERAL.MIX"), "the base");
    fixture::WriteFile(dir.Path("other/GENERAL.MIX"), "a decoy");
  }

  // Makes a symbolic link under dir. With owner 0 it stays with the user who runs the test, so
  // tests that leave the owner out need no root.
  void Link(const std::string& target, const std::string& name, uid_t owner = 0) {
    ASSERT_EQ(::symlink(target.c_str(), dir.Path(name).c_str()), 0);
    if (owner != 0) {
      // lchown changes the link itself, where chown would change the file it leads to; a group of
      // -1 leaves the group as it is.
      ASSERT_EQ(::lchown(dir.Path(name).c_str(), owner, static_cast<gid_t>(-1)), 0);
    }
  }

  // Opens, reads up to 64 bytes and closes. A failed open gives an empty text and leaves the
  // reason in *result, which the tests compare.
  std::string ReadThrough(const std::string& path, IoResult* result) {
    int fd = -1;
    *result = fs.Open(path, OpenKind::ReadOnly, &fd);
    if (!*result) return "";
    char buffer[64] = {};
    int64_t got = 0;
    EXPECT_TRUE(fs.ReadAt(fd, buffer, sizeof buffer, 0, &got));
    EXPECT_TRUE(fs.Close(fd));
    return std::string(buffer, static_cast<size_t>(got));
  }

  fixture::TempDir dir;
  PosixFileSystem fs;
};

// Who owns the link, the directory it lives in and the directory it leads to.
struct DirectoryLinkCase {
  const char* name;
  // The cases below fill these by position, and all three have one type, so a swapped order would
  // still compile.
  uid_t link, directory, target;
  bool followed;
};

// GoogleTest calls this to show the parameter; without it a failure would print the bytes of the
// struct.
void PrintTo(const DirectoryLinkCase& c, std::ostream* out) { *out << c.name; }

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test beside the one from SafeWalkTest.
class DirectoryLinkRule : public SafeWalkTest, public ::testing::WithParamInterface<DirectoryLinkCase> {};

TEST_P(DirectoryLinkRule, ALinkOnTheWayIsFollowedOnlyWhereItsOwnerIsRootOrOwnsBothEnds) {
  if (!Root()) GTEST_SKIP() << "links and directories of other users can only be made as root";
  const DirectoryLinkCase& c = GetParam();
  ASSERT_EQ(::mkdir(dir.Path("bbs").c_str(), 0755), 0);
  ASSERT_EQ(::chown(dir.Path("bbs").c_str(), c.directory, 0), 0);
  ASSERT_EQ(::chown(dir.Path("other").c_str(), c.target, 0), 0);
  // The link stands in the middle of the path read below, so its owner is compared with those of
  // two directories: "bbs", which holds it, and "other", which it leads to.
  Link(dir.Path("other"), "bbs/msgs", c.link);
  IoResult read;
  const std::string text = ReadThrough(dir.Path("bbs/msgs/GENERAL.MIX"), &read);
  EXPECT_EQ(read.ok(), c.followed) << read.cause().Text();
  if (c.followed) {
    // The text from "other" shows that the link was really followed.
    EXPECT_EQ(text, "a decoy");
  } else {
    EXPECT_EQ(read.cause().Text(), dir.Path("bbs/msgs/GENERAL.MIX") + ": open: a symbolic link of user " +
                                       std::to_string(c.link) + " in a directory of user " +
                                       std::to_string(c.directory) + " to a directory of user " +
                                       std::to_string(c.target) + ", followed only where its owner is root or owns both");
  }
}

// A link of root passes whoever owns the two ends; any other owner has to own both. In
// "notTheTarget" the stranger owns the link and "bbs" but root owns "other", so one mismatch is
// enough to refuse it.
INSTANTIATE_TEST_SUITE_P(Owners, DirectoryLinkRule,
                         ::testing::Values(DirectoryLinkCase{"root", 0, kStranger, kStranger, true},
                                           DirectoryLinkCase{"ownsBoth", kStranger, kStranger, kStranger, true},
                                           DirectoryLinkCase{"notTheTarget", kStranger, kStranger, 0, false},
                                           DirectoryLinkCase{"notTheDirectory", kStranger, 0, kStranger, false},
                                           DirectoryLinkCase{"neither", kStranger, 0, 0, false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SafeWalkTest, AFinalLinkOfAnotherUserThanTheFilesOwnerIsNotOpenedButStillDescribed) {
  if (!Root()) GTEST_SKIP() << "a link of another user can only be made as root";
  // The link is the last part of the path here, so its owner is compared with the owner of the
  // file, root, who made it in SetUp.
  Link(dir.Path("other/GENERAL.MIX"), "msgs/TRADE.MIX", kStranger);
  IoResult read;
  (void)ReadThrough(dir.Path("msgs/TRADE.MIX"), &read);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.cause().Text(), dir.Path("msgs/TRADE.MIX") + ": open: a symbolic link of user " +
                                     std::to_string(kStranger) +
                                     " to a file of user 0, followed only where its owner owns the file or is root");
  FileInfo info;
  // Stat still succeeds and describes both sides: the link and its owner, and the regular file
  // behind it. LinkMayBeFollowed then gives the same answer as the refused open.
  ASSERT_TRUE(fs.Stat(dir.Path("msgs/TRADE.MIX"), &info));
  EXPECT_TRUE(info.isSymlink);
  EXPECT_EQ(info.linkUid, kStranger);
  EXPECT_TRUE(info.isRegular);
  EXPECT_FALSE(LinkMayBeFollowed(info));
}

TEST_F(SafeWalkTest, ALinkThatPassesTheRuleLeadsToItsTargetAndResolvesToIt) {
  // A relative target is read from the directory that holds the link, msgs, not from the working
  // directory.
  Link("../other/GENERAL.MIX", "msgs/TRADE.MIX");
  IoResult read;
  EXPECT_EQ(ReadThrough(dir.Path("msgs/TRADE.MIX"), &read), "a decoy");
  std::string resolved;
  ASSERT_TRUE(fs.ResolvePath(dir.Path("msgs/TRADE.MIX"), &resolved));
  std::string real;
  // The temporary directory may itself be reached through links, so the expected path is built
  // from a resolved one.
  ASSERT_TRUE(fs.ResolvePath(dir.Path("other"), &real));
  EXPECT_EQ(resolved, real + "/GENERAL.MIX");
}

TEST_F(SafeWalkTest, ADirectoryIsTheOneFirstReachedEvenAfterItsNameLeadsElsewhere) {
  IoResult read;
  // This first read is what ties the path to the directory; the rest of the test depends on it.
  EXPECT_EQ(ReadThrough(dir.Path("msgs/GENERAL.MIX"), &read), "the base");
  ASSERT_EQ(::rename(dir.Path("msgs").c_str(), dir.Path("moved").c_str()), 0);
  // The name "msgs" now leads to the decoy, and the link would pass the owner rule. The read still
  // has to give "the base".
  Link(dir.Path("other"), "msgs");
  EXPECT_EQ(ReadThrough(dir.Path("msgs/GENERAL.MIX"), &read), "the base") << read.cause().Text();
  ASSERT_TRUE(fs.Rename(dir.Path("msgs/GENERAL.MIX"), dir.Path("msgs/KEPT.MIX")));
  struct stat st {};
  EXPECT_EQ(::stat(dir.Path("moved/KEPT.MIX").c_str(), &st), 0) << "the rename was made in the first directory";
  // Had the rename gone by the current name, it would have taken this file away.
  EXPECT_EQ(::stat(dir.Path("other/GENERAL.MIX").c_str(), &st), 0);
}

TEST_F(SafeWalkTest, ARemovedDirectoryIsWalkedToAfreshUnderItsName) {
  IoResult read;
  fixture::WriteFile(dir.Path("other/NEW.MIX"), "new");
  EXPECT_EQ(ReadThrough(dir.Path("other/NEW.MIX"), &read), "new");
  // The directory has to be emptied before rmdir can remove it. Unlike the renamed one above it is
  // then gone for good, and a new one with the same name takes its place.
  ASSERT_EQ(::unlink(dir.Path("other/NEW.MIX").c_str()), 0);
  ASSERT_EQ(::unlink(dir.Path("other/GENERAL.MIX").c_str()), 0);
  ASSERT_EQ(::rmdir(dir.Path("other").c_str()), 0);
  ASSERT_EQ(::mkdir(dir.Path("other").c_str(), 0755), 0);
  fixture::WriteFile(dir.Path("other/NEW.MIX"), "made again");
  // Keeping to the removed directory would find no file here, so the path has to be walked again.
  EXPECT_EQ(ReadThrough(dir.Path("other/NEW.MIX"), &read), "made again") << read.cause().Text();
}

TEST_F(SafeWalkTest, DotDotAndDotAreWalkedThroughAndALoopOfLinksEnds) {
  IoResult read;
  EXPECT_EQ(ReadThrough(dir.Path("msgs/./../other/../msgs/GENERAL.MIX"), &read), "the base");
  // A leads to B and B back to A, so following them never reaches a file.
  Link("B", "msgs/A");
  Link("A", "msgs/B");
  (void)ReadThrough(dir.Path("msgs/A"), &read);
  EXPECT_EQ(read.errorNumber(), ELOOP);
  // This link leads to a path through itself: each time it is followed another "x" is added, so
  // the walk never returns to the same path and only a limit ends it.
  Link("LOOP/x", "msgs/LOOP");
  (void)ReadThrough(dir.Path("msgs/LOOP/x/GENERAL.MIX"), &read);
  EXPECT_EQ(read.errorNumber(), ELOOP);
}

TEST_F(SafeWalkTest, AFifoOrADirectoryIsRefusedAtOnceWithoutWaitingForAWriter) {
  // Nobody opens the FIFO for writing. A plain open for reading would wait for a writer, and the
  // test would hang instead of failing.
  ASSERT_EQ(::mkfifo(dir.Path("msgs/TEMP$$$$.RPL").c_str(), 0600), 0);
  for (const OpenKind kind : {OpenKind::ReadOnly, OpenKind::ReadWrite}) {
    // Starts at 7 so that the check for -1 shows that the refused Open set it.
    int fd = 7;
    const IoResult opened = fs.Open(dir.Path("msgs/TEMP$$$$.RPL"), kind, &fd);
    ASSERT_FALSE(opened);
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(opened.cause().Text(), dir.Path("msgs/TEMP$$$$.RPL") + ": open: not a regular file");
  }
  int fd = 7;
  const IoResult opened = fs.Open(dir.Path("msgs"), OpenKind::ReadOnly, &fd);
  EXPECT_EQ(opened.errorNumber(), EISDIR);
}

TEST_F(SafeWalkTest, PermissionsAreGivenToTheOpenFileNotToWhatItsNameLeadsTo) {
  int fd = -1;
  ASSERT_TRUE(fs.Open(dir.Path("msgs/TEMP$$$$.IDX"), OpenKind::CreateFresh, &fd));
  ASSERT_EQ(::chmod(dir.Path("other/GENERAL.MIX").c_str(), 0600), 0);
  // The open file moves away and a link to another file takes its name, so setting permissions by
  // name would now change the decoy.
  ASSERT_EQ(::rename(dir.Path("msgs/TEMP$$$$.IDX").c_str(), dir.Path("msgs/MOVED").c_str()), 0);
  Link(dir.Path("other/GENERAL.MIX"), "msgs/TEMP$$$$.IDX");
  FileInfo like;
  like.mode = 0664;
  // The user and group are those of the test itself, so giving them to the file needs no root.
  like.uid = ::geteuid();
  like.gid = ::getegid();
  ASSERT_TRUE(fs.CopyPermissions(fd, like));
  EXPECT_TRUE(fs.Close(fd));
  struct stat st {};
  ASSERT_EQ(::stat(dir.Path("msgs/MOVED").c_str(), &st), 0);
  // 07777 keeps the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  ASSERT_EQ(::stat(dir.Path("other/GENERAL.MIX").c_str(), &st), 0);
  // Still the 0600 set above: the file behind the link was not touched.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

}  // namespace
}  // namespace vendol
