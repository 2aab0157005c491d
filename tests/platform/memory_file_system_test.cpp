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

// True if the test holds for at least one image that CrashStates gives for what fs holds now.
// EXPECT_FALSE on it therefore speaks for the whole list of states, while EXPECT_TRUE needs only
// one; an empty list also gives false.
bool AnyState(const MemoryFileSystem& fs, Ordering ordering, const std::function<bool(const FsImage&)>& test) {
  const std::vector<CrashState> states = CrashStates(fs, ordering, 1);
  return std::any_of(states.begin(), states.end(), [&](const CrashState& s) { return test(s.image); });
}

bool Has(const FsImage& image, const std::string& path) { return image.files.count(path) != 0; }

// The descriptor of the opened file, or -1.
int OpenFile(MemoryFileSystem& fs, const std::string& path, OpenKind kind) {
  // The IoResult is dropped here, so a test that needs the error number or the refusal calls
  // fs.Open itself.
  int fd = -1;
  return fs.Open(path, kind, &fd) ? fd : -1;
}

// The ASSERT ends only this helper when a write fails; the calling test runs on. Without an offset
// the bytes go to the start of the file, not behind what was written before.
void Write(MemoryFileSystem& fs, int fd, const std::string& bytes, int64_t at = 0) {
  ASSERT_TRUE(fs.WriteAt(fd, bytes.data(), bytes.size(), at));
}

TEST(MemoryFileSystemTest, FilesDescriptorsAndInformationBehaveAsOnDisk) {
  MemoryFileSystem fs;
  const int fd = OpenFile(fs, "new.txt", OpenKind::CreateFresh);
  ASSERT_GE(fd, 0);
  Write(fs, fd, "hello");
  FileInfo before, after, named;
  ASSERT_TRUE(fs.StatOpen(fd, &before));
  // Offset 5 is right behind "hello", so the size becomes 5 + 1 = 6.
  Write(fs, fd, "!", 5);
  ASSERT_TRUE(fs.StatOpen(fd, &after));
  EXPECT_EQ(after.size, 6);
  EXPECT_EQ(after.inode, before.inode);
  // Strictly later, although the two writes follow each other at once: each write has to move the
  // time on, or a change could go unnoticed.
  EXPECT_GT(after.modifiedNs, before.modifiedNs);
  // Relative names start at /bbs, so this is the file opened as "new.txt". The directory x was
  // never made; ".." simply cancels the name before it.
  ASSERT_TRUE(fs.Stat("/bbs/./x/../new.txt", &named));
  EXPECT_TRUE(SameFile(named, after));
  EXPECT_EQ(fs.FileBytes("/bbs/new.txt"), "hello!");
  std::string resolved;
  ASSERT_TRUE(fs.ResolvePath("new.txt", &resolved));
  EXPECT_EQ(resolved, "/bbs/new.txt");
  EXPECT_TRUE(fs.Close(fd));
  // Starts at 0, a valid descriptor, so that the check below shows that the failed Open itself
  // stored a negative one.
  int missing = 0;
  const IoResult opened = fs.Open("missing", OpenKind::ReadOnly, &missing);
  EXPECT_FALSE(opened);
  EXPECT_LT(missing, 0);
  EXPECT_EQ(opened.errorNumber(), ENOENT);
  // A missing parent directory is an answer too, not a failure: Stat succeeds and says that
  // nothing exists there.
  ASSERT_TRUE(fs.Stat("missing/deeper", &named));
  EXPECT_FALSE(named.exists);
}

TEST(MemoryFileSystemTest, ExchangeSwapsNamesAndLocksAndLeasesSeeOtherDescriptors) {
  MemoryFileSystem fs;
  fs.PutFile("/bbs/a", "A");
  fs.PutFile("/bbs/b", "B");
  // One name is relative and one absolute; both have to reach the files put in by absolute path.
  ASSERT_TRUE(fs.Exchange("a", "/bbs/b"));
  EXPECT_EQ(fs.FileBytes("/bbs/a"), "B");
  EXPECT_EQ(fs.FileBytes("/bbs/b"), "A");
  const int first = OpenFile(fs, "a", OpenKind::ReadWrite);
  Lease lease;
  // Granted because first is the only open descriptor of the file. The break below shows both
  // through the file system and through the Lease object.
  EXPECT_TRUE(fs.TakeLease(first, &lease));
  EXPECT_FALSE(fs.LeaseBroken(first));
  EXPECT_FALSE(lease.Broken());
  fs.BreakLease("a");
  EXPECT_TRUE(fs.LeaseBroken(first));
  EXPECT_TRUE(lease.Broken());
  // Even a read-only descriptor gets no lease while first has the same file open.
  const int second = OpenFile(fs, "a", OpenKind::ReadOnly);
  Lease refused;
  const IoResult secondLease = fs.TakeLease(second, &refused);
  EXPECT_FALSE(secondLease);
  EXPECT_FALSE(refused.Held());
  EXPECT_EQ(secondLease.errorNumber(), EAGAIN);
  EXPECT_EQ(secondLease.refusal(), Refusal::OpenElsewhere);
  EXPECT_TRUE(fs.LockFile(first));
  // Locks belong to descriptors, not to the process: the same program is refused through its
  // second one.
  const IoResult secondLock = fs.LockFile(second);
  EXPECT_FALSE(secondLock);
  EXPECT_EQ(secondLock.refusal(), Refusal::HeldElsewhere);
  int dirLock = -1;
  EXPECT_TRUE(fs.LockDirectory(".", &dirLock));
  EXPECT_GE(dirLock, 0);
  int again = 0;
  // "." and "/bbs" are one directory, so the second lock meets the first.
  const IoResult relock = fs.LockDirectory("/bbs", &again);
  EXPECT_LT(again, 0);
  EXPECT_EQ(relock.errorNumber(), EWOULDBLOCK);
  EXPECT_EQ(relock.refusal(), Refusal::HeldElsewhere);
}

TEST(MemoryFileSystemTest, OnlySyncedDataAndSyncedNamesSurviveEveryPendingChangeLost) {
  MemoryFileSystem fs;
  const int fd = OpenFile(fs, "new", OpenKind::CreateFresh);
  Write(fs, fd, "data");
  // The new name and its data are both still pending here, so one possible state lacks the file
  // altogether.
  const auto nothingLeft = [](const FsImage& image) { return !Has(image, "/bbs/new"); };
  EXPECT_TRUE(AnyState(fs, Ordering::InOrder, nothingLeft));
  // Syncing the directory makes the name last, not the content: from here on each state has the
  // file, but it may be empty.
  ASSERT_TRUE(fs.SyncDirectory("/bbs"));
  EXPECT_FALSE(AnyState(fs, Ordering::InOrder, nothingLeft));
  // at() throws for a missing name; the check above has just shown that the name is in each state.
  EXPECT_TRUE(AnyState(fs, Ordering::InOrder, [](const FsImage& i) { return i.files.at("/bbs/new").empty(); }));
  // Once the file itself is synced as well, no state may hold anything but the full "data".
  ASSERT_TRUE(fs.Sync(fd));
  EXPECT_FALSE(AnyState(fs, Ordering::InOrder, [](const FsImage& i) { return i.files.at("/bbs/new") != "data"; }));
}

TEST(MemoryFileSystemTest, PendingWritesAreCutAtBlockBoundaries) {
  MemoryFileSystem fs;
  const int fd = OpenFile(fs, "big", OpenKind::CreateFresh);
  // Makes the name last first, so that at() below finds the file in each state and only its size
  // varies.
  ASSERT_TRUE(fs.SyncDirectory("."));
  Write(fs, fd, std::string(10000, 'x'));
  // 10000 bytes are pending as blocks of 4096, 4096 and 1808; keeping none, one, two or all of
  // them gives these four sizes.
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
  // In order, the pending renames can only be cut behind the first or the second, so "two" never
  // stands without "one". The last check shows the opposite case, "one" alone, which a journal
  // does allow.
  EXPECT_FALSE(AnyState(fs, Ordering::InOrder, secondAlone));
  EXPECT_TRUE(AnyState(fs, Ordering::Reordering, secondAlone));
  EXPECT_TRUE(AnyState(fs, Ordering::InOrder, [](const FsImage& i) { return Has(i, "/bbs/one") && !Has(i, "/bbs/two"); }));
}

}  // namespace
}  // namespace vendol::fixture
