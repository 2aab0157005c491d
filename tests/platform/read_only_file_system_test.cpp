/*
 * Checks a file system that only pretends to change files: writes, cuts, renames, swaps and
 * removals report success, the disk stays as it was, and each such step is kept as a line of text.
 * The tests put two real files in a temporary directory, call the wrapper, and then compare the
 * disk and the list from Planned(). WouldHold answers from the planned steps, so the order of the
 * calls decides what it says.
 */
#include "platform/files/read_only_file_system.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture/bbs_fixture.h"
#include "platform/files/file_lease.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;

class ReadOnlyFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The files are made on the real disk, past the wrapper, which would only have planned them.
    WriteFile(dir.Path("a"), "file a");
    WriteFile(dir.Path("b"), "file b");
  }
  TempDir dir;
  ReadOnlyFileSystem fs{DefaultFileSystem()};
};

TEST_F(ReadOnlyFileSystemTest, EveryChangeIsToldAndNoneIsMade) {
  int fd = -1;
  ASSERT_TRUE(fs.Open(dir.Path("a"), OpenKind::ReadWrite, &fd).ok());
  EXPECT_TRUE(fs.WriteAt(fd, "xx", 2, 0).ok());
  EXPECT_TRUE(fs.Truncate(fd, 1).ok());
  EXPECT_TRUE(fs.Sync(fd).ok());
  EXPECT_EQ(fs.Preallocate(fd, 0, 4096).refusal(), Refusal::NotHere);
  // Locks, leases and a freshly created file are refused, not pretended: the caller would go on to
  // rely on something that is not there.
  EXPECT_FALSE(fs.LockFile(fd).ok());
  Lease lease;
  EXPECT_FALSE(fs.TakeLease(fd, &lease).ok());
  EXPECT_TRUE(fs.Close(fd).ok());
  EXPECT_TRUE(fs.Rename(dir.Path("a"), dir.Path("c")).ok());
  // "c" exists only in the plan, through the rename just before, and the swap still succeeds.
  EXPECT_TRUE(fs.Exchange(dir.Path("b"), dir.Path("c")).ok());
  EXPECT_TRUE(fs.Remove(dir.Path("b")).ok());
  EXPECT_FALSE(fs.Open(dir.Path("d"), OpenKind::CreateFresh, &fd).ok());
  int lock = -1;
  EXPECT_FALSE(fs.LockDirectory(dir.path(), &lock).ok());

  EXPECT_EQ(ReadFile(dir.Path("a")), "file a");
  EXPECT_EQ(ReadFile(dir.Path("b")), "file b");
  EXPECT_FALSE(fixture::FileExists(dir.Path("c")));
  EXPECT_FALSE(fixture::FileExists(dir.Path("d")));
  // The steps in the order of the calls. Creating "d" is listed although it failed; the sync, the
  // space set aside, the locks and the lease leave no line.
  const std::vector<std::string> told = {
      "open " + dir.Path("a") + " for writing",
      "write 2 bytes at 0 of " + dir.Path("a"),
      "cut " + dir.Path("a") + " to 1 bytes",
      "rename " + dir.Path("a") + " to " + dir.Path("c"),
      "swap " + dir.Path("b") + " with " + dir.Path("c"),
      "remove " + dir.Path("b"),
      "create " + dir.Path("d"),
  };
  EXPECT_EQ(fs.Planned(), told);
}

// After the swap "a" holds b's file and "b" holds a's. Renaming "b" to "c" takes a's file along to
// "c" and leaves "b" with nothing. A name that no step touched holds its own file.
TEST_F(ReadOnlyFileSystemTest, TellsWhichFileEachNameWouldHold) {
  EXPECT_TRUE(fs.Exchange(dir.Path("a"), dir.Path("b")).ok());
  EXPECT_EQ(fs.WouldHold(dir.Path("a")), dir.Path("b"));
  EXPECT_EQ(fs.WouldHold(dir.Path("b")), dir.Path("a"));
  EXPECT_TRUE(fs.Rename(dir.Path("b"), dir.Path("c")).ok());
  EXPECT_EQ(fs.WouldHold(dir.Path("c")), dir.Path("a"));
  EXPECT_EQ(fs.WouldHold(dir.Path("b")), "");
  EXPECT_EQ(fs.WouldHold(dir.Path("untouched")), dir.Path("untouched"));
}

TEST_F(ReadOnlyFileSystemTest, RemovingWhatIsNotThereIsNoStep) {
  // Success, as the file is gone either way, but no line is added for a removal that would do
  // nothing.
  EXPECT_TRUE(fs.Remove(dir.Path("missing")).ok());
  EXPECT_TRUE(fs.Planned().empty());
}

}  // namespace
}  // namespace vendol
