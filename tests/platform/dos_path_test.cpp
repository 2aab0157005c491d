#include "platform/dos_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

using fixture::TempDir;
using fixture::WriteFile;

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.Path("bbs/msgs"));
    WriteFile(dir.Path("bbs/msgs/general.mix"), "");
    WriteFile(dir.Path("bbs/STATUS.DAT"), "");
    ::setenv("VENDOL_DRIVE_C", dir.path().c_str(), 1);
  }
  void TearDown() override { ::unsetenv("VENDOL_DRIVE_C"); }
  TempDir dir;
};

TEST_F(DosPathTest, DriveLettersBackslashesAndCaseBlindComponents) {
  EXPECT_EQ(HostPath("C:\\BBS\\MSGS\\GENERAL.MIX"), dir.Path("bbs/msgs/general.mix"));
  EXPECT_EQ(HostPath("c:\\bbs\\status.dat"), dir.Path("bbs/STATUS.DAT"));
  EXPECT_EQ(HostPath("C:\\BBS\\MSGS\\"), dir.Path("bbs/msgs/"));
  // A new file keeps the name as given inside the matched directory.
  EXPECT_EQ(HostPath("C:\\BBS\\MSGS\\TEMP$$$$.IDX"), dir.Path("bbs/msgs/TEMP$$$$.IDX"));
  EXPECT_EQ(HostPath(dir.Path("BBS/Msgs/General.Mix")), dir.Path("bbs/msgs/general.mix"));
}

TEST_F(DosPathTest, ExactNameWinsThenFirstInByteOrder) {
  WriteFile(dir.Path("bbs/msgs/General.mix"), "");
  EXPECT_EQ(HostPath(dir.Path("bbs/msgs/general.mix")), dir.Path("bbs/msgs/general.mix"));
  EXPECT_EQ(HostPath(dir.Path("bbs/msgs/GENERAL.MIX")), dir.Path("bbs/msgs/General.mix"));
}

TEST_F(DosPathTest, UnmappedDriveStartsAtTheRoot) {
  ::unsetenv("VENDOL_DRIVE_D");
  EXPECT_EQ(HostPath("D:\\no-such-dir-here\\x"), "/no-such-dir-here/x");
}

TEST_F(DosPathTest, FullPathResolvesDotsAndKeepsCase) {
  const std::string cwd = std::filesystem::current_path();
  ASSERT_EQ(::chdir(dir.Path("bbs").c_str()), 0);
  EXPECT_EQ(FullPath("msgs/../Pack.log"), dir.Path("bbs/Pack.log"));
  EXPECT_EQ(FullPath("./MSGS/x.log"), dir.Path("bbs/msgs/x.log"));
  EXPECT_EQ(FullPath("C:\\BBS\\.\\MSGS\\..\\LOG.TXT"), dir.Path("bbs/LOG.TXT"));
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

TEST(PathPartsTest, DirectoryAndName) {
  EXPECT_EQ(DirectoryOf("/a/b/c.log"), "/a/b");
  EXPECT_EQ(DirectoryOf("/c.log"), "/");
  EXPECT_EQ(DirectoryOf("c.log"), ".");
  EXPECT_EQ(NameOf("/a/b/c.log"), "c.log");
}

}  // namespace
}  // namespace vendol
