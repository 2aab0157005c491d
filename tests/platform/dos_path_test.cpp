/*
 * Checks how a path written the DOS way is turned into a path of the host, and how a path's
 * directory and name are told apart. The fixture builds a small tree in a temporary directory and
 * points drive C at it through the environment, so HostPath and FullPath can be run against real
 * files. Tests that need failures, or another answer for the drive, unset that variable and pass a
 * fake file system, which forwards whatever it doesn't fake.
 */
#include "platform/files/dos_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "platform/files/forwarding_file_system.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

using fixture::TempDir;
using fixture::WriteFile;

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.Path("bbs/msgs"));
    WriteFile(dir.Path("bbs/msgs/general.mix"), "");
    // Upper case here and lower case in the other names, so the lookups below have to match in
    // both directions.
    WriteFile(dir.Path("bbs/STATUS.DAT"), "");
    ::setenv("VENDOL_DRIVE_C", dir.path().c_str(), 1);
  }
  // The environment belongs to the whole process; left set, it would point later tests at a
  // directory that is gone.
  void TearDown() override { ::unsetenv("VENDOL_DRIVE_C"); }
  TempDir dir;
  FileSystem& fs = DefaultFileSystem();
};

TEST_F(DosPathTest, DriveLettersBackslashesAndCaseBlindComponents) {
  EXPECT_EQ(HostPath(fs, "C:\\BBS\\MSGS\\GENERAL.MIX"), dir.Path("bbs/msgs/general.mix"));
  EXPECT_EQ(HostPath(fs, "c:\\bbs\\status.dat"), dir.Path("bbs/STATUS.DAT"));
  // The trailing backslash survives as a trailing slash.
  EXPECT_EQ(HostPath(fs, "C:\\BBS\\MSGS\\"), dir.Path("bbs/msgs/"));
  // A new file keeps the name as given inside the matched directory.
  EXPECT_EQ(HostPath(fs, "C:\\BBS\\MSGS\\TEMP$$$$.IDX"), dir.Path("bbs/msgs/TEMP$$$$.IDX"));
  // A host path without a drive letter gets the same case-blind matching.
  EXPECT_EQ(HostPath(fs, dir.Path("BBS/Msgs/General.Mix")), dir.Path("bbs/msgs/general.mix"));
}

TEST_F(DosPathTest, ExactNameWinsThenFirstInByteOrder) {
  WriteFile(dir.Path("bbs/msgs/General.mix"), "");
  EXPECT_EQ(HostPath(fs, dir.Path("bbs/msgs/general.mix")), dir.Path("bbs/msgs/general.mix"));
  // Neither name on disk is an exact match. 'G' (0x47) sorts before 'g' (0x67), so General.mix is
  // taken.
  EXPECT_EQ(HostPath(fs, dir.Path("bbs/msgs/GENERAL.MIX")), dir.Path("bbs/msgs/General.mix"));
}

TEST_F(DosPathTest, UnmappedDriveStartsAtTheRoot) {
  ::unsetenv("VENDOL_DRIVE_D");
  EXPECT_EQ(HostPath(fs, "D:\\no-such-dir-here\\x"), "/no-such-dir-here/x");
}

TEST_F(DosPathTest, FullPathResolvesDotsAndKeepsCase) {
  const std::string cwd = std::filesystem::current_path();
  // The working directory is shared by the whole process, so it is put back at the end.
  ASSERT_EQ(::chdir(dir.Path("bbs").c_str()), 0);
  // The dots cancel msgs, and Pack.log, which doesn't exist, keeps its case; in the next line the
  // existing msgs replaces MSGS.
  EXPECT_EQ(FullPath(fs, "msgs/../Pack.log"), dir.Path("bbs/Pack.log"));
  EXPECT_EQ(FullPath(fs, "./MSGS/x.log"), dir.Path("bbs/msgs/x.log"));
  EXPECT_EQ(FullPath(fs, "C:\\BBS\\.\\MSGS\\..\\LOG.TXT"), dir.Path("bbs/LOG.TXT"));
  ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

// What the host answers the mapping, as the test decides; everything not faked is
// asked of the real file system.
struct FakeHost {
  std::optional<std::string> currentDirectory;  // none: the query fails
  std::optional<std::string> driveDirectory;    // none: no directory stands for the drive
  bool statFails = false;
  bool listingFails = false;
};

class FakeHostFileSystem final : public ForwardingFileSystem {
 public:
  explicit FakeHostFileSystem(const FakeHost& host) : host_(host) {}
  IoResult CurrentDirectory(std::string* path) override {
    if (!host_.currentDirectory) return IoResult::System("getcwd", "", EACCES);
    *path = *host_.currentDirectory;
    return {};
  }
  // The letter is ignored, so one directory answers for whichever drive is asked.
  bool DriveDirectory(char /*drive*/, std::string* directory) override {
    *directory = host_.driveDirectory.value_or("");
    return host_.driveDirectory.has_value();
  }
  IoResult Stat(const std::string& path, FileInfo* info) override {
    return host_.statFails ? IoResult::System("stat", path, EIO) : inner().Stat(path, info);
  }
  IoResult ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) override {
    return host_.listingFails ? IoResult::System("list", dir, EIO) : inner().ListDirectory(dir, entries);
  }

 private:
  // A copy, since the tests pass temporaries that end with the constructor call.
  FakeHost host_;
};

TEST_F(DosPathTest, MappingAsksOnlyTheFileSystemItIsGiven) {
  ::unsetenv("VENDOL_DRIVE_C");
  const std::string bbs = dir.Path("bbs");
  // The third and fourth values of a host are statFails and listingFails, false when left out.
  // With only the listing failing, MSGS has no exact match and can't be looked up, so it stays
  // MSGS; with only stat failing, the listing still turns status.dat into STATUS.DAT.
  const struct {
    const char* what;
    FakeHost host;
    bool full;  // FullPath, else HostPath
    std::string dosPath;
    std::string expected;
  } cases[] = {
      {"drive named by the file system", {bbs, bbs}, false, "C:\\MSGS\\GENERAL.MIX", dir.Path("bbs/msgs/general.mix")},
      {"drive named by nothing", {bbs, std::nullopt}, false, "C:\\MSGS\\GENERAL.MIX", "/MSGS/GENERAL.MIX"},
      {"failed listing keeps the name", {bbs, bbs, false, true}, false, "C:\\MSGS\\GENERAL.MIX",
       dir.Path("bbs/MSGS/GENERAL.MIX")},
      {"failed stat leaves it to the listing", {bbs, bbs, true}, false, "C:\\status.dat", dir.Path("bbs/STATUS.DAT")},
      {"nothing to ask: the name as given", {bbs, bbs, true, true}, false, "C:\\status.dat",
       dir.Path("bbs/status.dat")},
      {"relative from the current directory", {bbs, std::nullopt}, true, "LOGS\\..\\x.log", dir.Path("bbs/x.log")},
      {"no current directory: from the root", {std::nullopt, std::nullopt}, true, "MSGS\\.\\x.log", "/MSGS/x.log"},
  };
  for (const auto& c : cases) {
    FakeHostFileSystem host(c.host);
    EXPECT_EQ(c.full ? FullPath(host, c.dosPath) : HostPath(host, c.dosPath), c.expected) << c.what;
  }
}

TEST_F(DosPathTest, DriveHintFollowsTheFileSystemsAnswer) {
  ::unsetenv("VENDOL_DRIVE_C");
  FakeHostFileSystem mapped({std::nullopt, dir.path()});
  FakeHostFileSystem unmapped({std::nullopt, std::nullopt});
  EXPECT_EQ(UnsetDriveVariable(mapped, "c:\\bbs"), "");
  // The hint gives the letter in upper case though the path has it in lower case; a path without a
  // drive has no variable to name.
  EXPECT_EQ(UnsetDriveVariable(unmapped, "c:\\bbs"), "VENDOL_DRIVE_C");
  EXPECT_EQ(UnsetDriveVariable(unmapped, "\\bbs"), "");
}

TEST(PathPartsTest, DirectoryAndName) {
  EXPECT_EQ(DirectoryOf("/a/b/c.log"), "/a/b");
  EXPECT_EQ(DirectoryOf("/c.log"), "/");
  // A bare name yields the current directory rather than an empty string.
  EXPECT_EQ(DirectoryOf("c.log"), ".");
  EXPECT_EQ(NameOf("/a/b/c.log"), "c.log");
}

}  // namespace
}  // namespace vendol
