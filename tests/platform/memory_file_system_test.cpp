// The memory file system behind whole in-process runs, and the states a power cut
// leaves of it.
#include "fixture/memory_file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "fixture/crash_states.h"

namespace vendol::fixture {
namespace {

// Tells whether at least one state a crash could leave passes `test`. Expecting true shows that an
// outcome is possible; expecting false shows that none of the generated states has it. An empty
// list of states would give false.
bool AnyState(const MemoryFileSystem& fs, Ordering ordering, const std::function<bool(const FsImage&)>& test) {
  const std::vector<CrashState> states = CrashStates(fs, ordering, 1);
  return std::any_of(states.begin(), states.end(), [&](const CrashState& s) { return test(s.image); });
}

// Asks without throwing, unlike files.at(), which the tests use once the name is known to be in
// every state.
bool Has(const FsImage& image, const std::string& path) { return image.files.count(path) != 0; }

// Writes at offset `at` without truncating. A failed ASSERT here returns from this helper only;
// the calling test goes on.
void Write(MemoryFileSystem& fs, int fd, const std::string& bytes, int64_t at = 0) {
  ASSERT_TRUE(fs.WriteAt(fd, bytes.data(), bytes.size(), at));
}

TEST(MemoryFileSystemTest, FilesDescriptorsAndInformationBehaveAsOnDisk) {
  MemoryFileSystem fs;
  const int fd = fs.Open("new.txt", OpenKind::CreateFresh);
  ASSERT_GE(fd, 0);
  Write(fs, fd, "hello");
  FileInfo before, after, named;
  ASSERT_TRUE(fs.StatOpen(fd, &before));
  // Offset 5 is the end of "hello", so the file grows to 6 bytes while the inode stays the same.
  Write(fs, fd, "!", 5);
  ASSERT_TRUE(fs.StatOpen(fd, &after));
  EXPECT_EQ(after.size, 6);
  EXPECT_EQ(after.inode, before.inode);
  EXPECT_GT(after.modifiedNs, before.modifiedNs);
  // Dots are resolved and relative names start in /bbs, so this path and "new.txt" reach the same
  // file.
  ASSERT_TRUE(fs.Stat("/bbs/./x/../new.txt", &named));
  EXPECT_TRUE(SameFile(named, after));
  EXPECT_EQ(fs.FileBytes("/bbs/new.txt"), "hello!");
  std::string resolved;
  ASSERT_TRUE(fs.ResolvePath("new.txt", &resolved));
  EXPECT_EQ(resolved, "/bbs/new.txt");
  EXPECT_TRUE(fs.Close(fd));
  EXPECT_LT(fs.Open("missing", OpenKind::ReadOnly), 0);
  EXPECT_EQ(errno, ENOENT);
  // A missing path is an answer, not an error: Stat succeeds and reports exists as false, whereas
  // Open fails with ENOENT.
  ASSERT_TRUE(fs.Stat("missing/deeper", &named));
  EXPECT_FALSE(named.exists);
}

TEST(MemoryFileSystemTest, ExchangeSwapsNamesAndLocksAndLeasesSeeOtherDescriptors) {
  MemoryFileSystem fs;
  fs.PutFile("/bbs/a", "A");
  fs.PutFile("/bbs/b", "B");
  ASSERT_TRUE(fs.Exchange("a", "/bbs/b"));
  EXPECT_EQ(fs.FileBytes("/bbs/a"), "B");
  EXPECT_EQ(fs.FileBytes("/bbs/b"), "A");
  const int first = fs.Open("a", OpenKind::ReadWrite);
  EXPECT_TRUE(fs.TakeLease(first));
  EXPECT_FALSE(fs.LeaseBroken(first));
  fs.BreakLease("a");
  EXPECT_TRUE(fs.LeaseBroken(first));
  // Another descriptor on the same file. While `first` is open, it gets neither a lease (EAGAIN)
  // nor the file lock.
  const int second = fs.Open("a", OpenKind::ReadOnly);
  EXPECT_FALSE(fs.TakeLease(second));
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_TRUE(fs.LockFile(first));
  EXPECT_FALSE(fs.LockFile(second));
  const int dirLock = fs.LockDirectory(".");
  EXPECT_GE(dirLock, 0);
  // "." and "/bbs" are the same directory, so the lock taken under one name blocks the other.
  EXPECT_LT(fs.LockDirectory("/bbs"), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
}

TEST(MemoryFileSystemTest, OnlySyncedDataAndSyncedNamesSurviveEveryPendingChangeLost) {
  MemoryFileSystem fs;
  const int fd = fs.Open("new", OpenKind::CreateFresh);
  Write(fs, fd, "data");
  const auto nothingLeft = [](const FsImage& image) { return !Has(image, "/bbs/new"); };
  EXPECT_TRUE(AnyState(fs, Ordering::InOrder, nothingLeft));
  // Syncing the directory secures the name but not the contents, so an empty /bbs/new is still
  // possible until Sync(fd) secures the data.
  ASSERT_TRUE(fs.SyncDirectory("/bbs"));
  EXPECT_FALSE(AnyState(fs, Ordering::InOrder, nothingLeft));
  EXPECT_TRUE(AnyState(fs, Ordering::InOrder, [](const FsImage& i) { return i.files.at("/bbs/new").empty(); }));
  ASSERT_TRUE(fs.Sync(fd));
  EXPECT_FALSE(AnyState(fs, Ordering::InOrder, [](const FsImage& i) { return i.files.at("/bbs/new") != "data"; }));
}

TEST(MemoryFileSystemTest, PendingWritesAreCutAtBlockBoundaries) {
  MemoryFileSystem fs;
  const int fd = fs.Open("big", OpenKind::CreateFresh);
  // With the name synced first, every state holds /bbs/big and at() cannot throw.
  ASSERT_TRUE(fs.SyncDirectory("."));
  Write(fs, fd, std::string(10000, 'x'));
  // The 10000 bytes are two blocks of 4096 and a rest of 1808, so a cut can leave 0, 4096, 8192 or
  // all 10000.
  for (size_t size : {size_t{0}, size_t{4096}, size_t{8192}, size_t{10000}}) {
    EXPECT_TRUE(AnyState(fs, Ordering::InOrder, [&](const FsImage& i) { return i.files.at("/bbs/big").size() == size; }))
        << size;
  }
}

// Two renames in one directory: a journal keeps them in order, a file system
// without one may keep the second alone.
TEST(MemoryFileSystemTest, OnlyTheReorderingModeKeepsALaterRenameWithoutAnEarlierOne) {
  MemoryFileSystem fs;
  fs.PutFile("/bbs/one.new", "1");
  fs.PutFile("/bbs/two.new", "2");
  ASSERT_TRUE(fs.Rename("one.new", "one"));
  ASSERT_TRUE(fs.Rename("two.new", "two"));
  const auto secondAlone = [](const FsImage& i) { return Has(i, "/bbs/two") && !Has(i, "/bbs/one"); };
  EXPECT_FALSE(AnyState(fs, Ordering::InOrder, secondAlone));
  EXPECT_TRUE(AnyState(fs, Ordering::Reordering, secondAlone));
  // The first rename alone is possible even in order, so the two renames are separate steps and
  // not one atomic change.
  EXPECT_TRUE(AnyState(fs, Ordering::InOrder, [](const FsImage& i) { return Has(i, "/bbs/one") && !Has(i, "/bbs/two"); }));
}

}  // namespace
}  // namespace vendol::fixture
