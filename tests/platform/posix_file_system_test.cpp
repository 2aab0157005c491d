// The host file system's results, made on real files: each failure says what was
// done, to which file and the system's reason, and what a refusal means for the call
// that was refused, as the callers decide by it.
#include "platform/files/posix_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "fixture/bbs_fixture.h"
#include "platform/files/file_lease.h"

namespace vendol {
namespace {

class PosixFileSystemTest : public ::testing::Test {
 protected:
  int OpenMade(const std::string& name) {
    fixture::WriteFile(dir.Path(name), "records");
    int fd = -1;
    EXPECT_TRUE(fs.Open(dir.Path(name), OpenKind::ReadWrite, &fd));
    return fd;
  }

  fixture::TempDir dir;
  PosixFileSystem fs;
};

TEST_F(PosixFileSystemTest, AFailedOpenTellsTheOperationThePathAndTheSystemsReason) {
  int fd = 7;
  const IoResult opened = fs.Open(dir.Path("MISSING.MIX"), OpenKind::ReadOnly, &fd);
  ASSERT_FALSE(opened);
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(opened.cause().Text(), dir.Path("MISSING.MIX") + ": open: No such file or directory");
  EXPECT_EQ(opened.errorNumber(), ENOENT);
  EXPECT_EQ(opened.refusal(), Refusal::None);
}

TEST_F(PosixFileSystemTest, AMissingPathIsNoFailureOfStat) {
  FileInfo info;
  info.exists = true;
  EXPECT_TRUE(fs.Stat(dir.Path("MISSING.MIX"), &info));
  EXPECT_FALSE(info.exists);
}

TEST_F(PosixFileSystemTest, ALockHeldThroughAnotherDescriptorIsHeldElsewhere) {
  const int ours = OpenMade("BASE.MIX");
  int other = -1;
  ASSERT_TRUE(fs.Open(dir.Path("BASE.MIX"), OpenKind::ReadWrite, &other));
  ASSERT_TRUE(fs.LockFile(other));
  const IoResult locked = fs.LockFile(ours);
  EXPECT_FALSE(locked);
  EXPECT_EQ(locked.refusal(), Refusal::HeldElsewhere);
  EXPECT_TRUE(fs.Close(other));
  EXPECT_TRUE(fs.LockFile(ours)) << "the lock goes with the descriptor that held it";
  EXPECT_TRUE(fs.Close(ours));
}

TEST_F(PosixFileSystemTest, ADirectoryLockIsHeldElsewhereOrThereIsNoSuchDirectory) {
  const int holder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  int fd = 7;
  const IoResult held = fs.LockDirectory(dir.path(), &fd);
  EXPECT_EQ(held.refusal(), Refusal::HeldElsewhere);
  EXPECT_EQ(fd, -1);
  ::close(holder);
  const IoResult missing = fs.LockDirectory(dir.Path("NOWHERE"), &fd);
  EXPECT_EQ(missing.refusal(), Refusal::NoSuchFile);
  ASSERT_TRUE(fs.LockDirectory(dir.path(), &fd));
  EXPECT_TRUE(fs.Close(fd));
}

TEST_F(PosixFileSystemTest, ALeaseOfAFileOpenTwiceIsRefusedAsOpenElsewhere) {
  const int ours = OpenMade("BASE.BRD");
  int other = -1;
  ASSERT_TRUE(fs.Open(dir.Path("BASE.BRD"), OpenKind::ReadOnly, &other));
  Lease lease;
  const IoResult leased = fs.TakeLease(ours, &lease);
  if (!leased && leased.refusal() == Refusal::NotHere) GTEST_SKIP() << "no leases here: " << leased.cause().Text();
  EXPECT_FALSE(leased);
  EXPECT_EQ(leased.refusal(), Refusal::OpenElsewhere);
  EXPECT_FALSE(lease.Held());
  EXPECT_TRUE(fs.Close(other));
  ASSERT_TRUE(fs.TakeLease(ours, &lease));
  EXPECT_TRUE(lease.Held());
  EXPECT_FALSE(lease.Broken());
  EXPECT_TRUE(lease.Release());
  EXPECT_FALSE(lease.Held());
  EXPECT_TRUE(fs.Close(ours));
}

// A lease taken again into the lease that holds it, as a base held again before its
// swap does, stays with the kernel: the old one ends before the new one is made.
TEST_F(PosixFileSystemTest, ALeaseTakenAgainIntoTheSameLeaseStaysHeld) {
  const int ours = OpenMade("BASE.MIX");
  Lease lease;
  const IoResult first = fs.TakeLease(ours, &lease);
  if (!first && first.refusal() == Refusal::NotHere) GTEST_SKIP() << "no leases here: " << first.cause().Text();
  ASSERT_TRUE(first);
  ASSERT_TRUE(fs.TakeLease(ours, &lease));
  EXPECT_TRUE(lease.Held());
  EXPECT_EQ(::fcntl(ours, F_GETLEASE), F_WRLCK);
  EXPECT_TRUE(lease.Release());
  EXPECT_EQ(::fcntl(ours, F_GETLEASE), F_UNLCK);
  EXPECT_TRUE(fs.Close(ours));
}

TEST(IoResultTest, TheFirstFailureOfOperationsThatAreAllAttemptedIsKept) {
  IoResult all;
  all &= IoResult{};
  EXPECT_TRUE(all);
  all &= IoResult::Failure("sync", "MSGS", "first");
  all &= IoResult::Failure("close", "MSGS", "second");
  ASSERT_FALSE(all);
  EXPECT_EQ(all.cause().Text(), "MSGS: sync: first");
}

TEST(IoResultTest, AFailureToldByItsCallerKeepsTheSystemsReasonAndRefusal) {
  const IoResult system = IoResult::System("lock", "", EAGAIN, Refusal::HeldElsewhere);
  const IoResult told = system.As("lock", "MSGS/TRADE.BRD");
  EXPECT_EQ(told.cause().Text(), "MSGS/TRADE.BRD: lock: " + ErrorText(EAGAIN));
  EXPECT_EQ(told.refusal(), Refusal::HeldElsewhere);
  EXPECT_EQ(told.errorNumber(), EAGAIN);
  EXPECT_TRUE(IoResult{}.As("lock", "x")) << "a success stays one";
}

// Space set aside past the end leaves the size to the writes; a file system in
// memory is not asked, as it would only clear pages the writes fill again.
TEST_F(PosixFileSystemTest, SpaceIsSetAsideWithoutChangingTheSizeAndNotInMemory) {
  const int fd = OpenMade("TEMP$$$$.MSG");
  const IoResult set = fs.Preallocate(fd, 0, 1 << 20);
  int64_t size = -1;
  ASSERT_TRUE(fs.Size(fd, &size));
  EXPECT_EQ(size, 7);
  EXPECT_TRUE(set || set.refusal() == Refusal::NotHere) << set.cause().Text();
  EXPECT_TRUE(fs.Close(fd));

  struct statfs memory {};
  if (::statfs("/dev/shm", &memory) != 0 || memory.f_type != TMPFS_MAGIC) GTEST_SKIP() << "no tmpfs at /dev/shm";
  const std::string inMemory = "/dev/shm/vendol-space-" + std::to_string(::getpid());
  fixture::WriteFile(inMemory, "records");
  int memoryFd = -1;
  ASSERT_TRUE(fs.Open(inMemory, OpenKind::ReadWrite, &memoryFd));
  EXPECT_EQ(fs.Preallocate(memoryFd, 0, 1 << 20).refusal(), Refusal::NotHere);
  EXPECT_TRUE(fs.Close(memoryFd));
  ::unlink(inMemory.c_str());
}

}  // namespace
}  // namespace vendol
