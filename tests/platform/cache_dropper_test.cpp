#include "platform/files/cache_dropper.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

std::string ReadAll(int fd, size_t bytes) {
  std::string all(bytes, '\0');
  const ssize_t got = ::pread(fd, all.data(), bytes, 0);
  return got == static_cast<ssize_t>(bytes) ? all : "";
}

TEST(CacheDropperTest, LettingGoChangesNothingAReaderSees) {
  fixture::TempDir dir;
  std::string bytes(size_t{3} << 20, 'p');
  for (size_t i = 0; i < bytes.size(); i += 511) bytes[i] = static_cast<char>('a' + i % 26);
  fixture::WriteFile(dir.Path("OLD.BRD"), bytes);
  const int fd = ::open(dir.Path("OLD.BRD").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(ReadAll(fd, bytes.size()) == bytes);
  for (int64_t at = 0; at < static_cast<int64_t>(bytes.size()); at += 1 << 20) DropCacheLater(fd, at, 1 << 20);
  ForgetCacheDrops(fd);
  EXPECT_TRUE(ReadAll(fd, bytes.size()) == bytes);
  ::close(fd);
}

// The close of a removed file is left to the thread; once the closes are awaited
// the descriptor is gone, and nothing is left to await.
TEST(CacheDropperTest, AClosedInTheBackgroundDescriptorIsGoneOnceAwaited) {
  fixture::TempDir dir;
  fixture::WriteFile(dir.Path("OLD.BRD"), std::string(size_t{2} << 20, 'r'));
  const int fd = ::open(dir.Path("OLD.BRD").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::unlink(dir.Path("OLD.BRD").c_str()), 0);
  DropCacheLater(fd, 0, 1 << 20);  // forgotten by the close
  CloseInBackground(fd);
  EXPECT_TRUE(AwaitBackgroundCloses());
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_FALSE(AwaitBackgroundCloses());
}

// A child forked while the thread runs has no such thread: it lets go at once and
// never waits for one.
TEST(CacheDropperTest, AForkedChildLetsGoAtOnce) {
  fixture::TempDir dir;
  fixture::WriteFile(dir.Path("OLD.BRD"), std::string(size_t{1} << 20, 'c'));
  const int fd = ::open(dir.Path("OLD.BRD").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  DropCacheLater(fd, 0, 1 << 20);  // the thread is started here, if not before
  const pid_t child = ::fork();
  if (child == 0) {
    DropCacheLater(fd, 0, 1 << 20);
    ForgetCacheDrops(fd);
    _exit(ReadAll(fd, size_t{1} << 20) == std::string(size_t{1} << 20, 'c') ? 0 : 1);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ForgetCacheDrops(fd);
  ::close(fd);
}

}  // namespace
}  // namespace vendol
