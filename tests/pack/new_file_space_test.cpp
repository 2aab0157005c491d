#include "pack/new_file_space.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

constexpr int64_t kMiB = int64_t{1} << 20;

// Records what is set aside and cut, and refuses to set space aside when told to.
class SpaceRecorder final : public ForwardingFileSystem {
 public:
  explicit SpaceRecorder(FileSystem& inner, bool refuse) : ForwardingFileSystem(inner), refuse_(refuse) {}
  IoResult Preallocate(int fd, int64_t offset, int64_t length) override {
    asked.emplace_back(offset, length);
    if (refuse_) return IoResult::System("allocate", "", EOPNOTSUPP, Refusal::NotHere);
    return inner().Preallocate(fd, offset, length);
  }
  IoResult Truncate(int fd, int64_t length) override {
    cuts.push_back(length);
    return inner().Truncate(fd, length);
  }
  std::vector<std::pair<int64_t, int64_t>> asked;
  std::vector<int64_t> cuts;

 private:
  bool refuse_;
};

// Writes the file to `bytes` in steps of 1 MiB, space reserved before each.
bool WriteTo(NewFileSpace& space, RecordFile& file, int64_t bytes) {
  const std::string block(static_cast<size_t>(kMiB), 'x');
  while (file.Position() < bytes) {
    if (!space.Reserve(file.Position() + kMiB) || !file.WriteBlock(block.data(), block.size())) return false;
  }
  return file.Flush().ok();
}

int64_t AllocatedBytes(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_blocks) * 512 : -1;
}

// A new message file beside an old one of oldBytes (holes, read by nothing).
struct Scene {
  Scene(FileSystem& inner, int64_t oldBytes, bool refuse = false) : fs(inner, refuse), file(fs, 1, io), old(fs, 1, io) {
    fixture::WriteFile(dir.Path("OLD.BRD"), "");
    std::filesystem::resize_file(dir.Path("OLD.BRD"), static_cast<uintmax_t>(oldBytes));
    EXPECT_TRUE(old.OpenForReading(dir.Path("OLD.BRD")));
    EXPECT_TRUE(file.Create(dir.Path("TEMP$$$$.MSG")));
  }
  fixture::TempDir dir;
  SpaceRecorder fs;
  IoStatus io;
  RecordFile file;
  RecordFile old;
};

TEST(NewFileSpaceTest, SetsAsideTheSurvivingShareFirstThenStepsNeverPastTheOldFileAndCutsTheRest) {
  PosixFileSystem posix;
  Scene scene(posix, 20 * kMiB);
  if (scene.file.Preallocate(0, 4096).refusal() == Refusal::NotHere) GTEST_SKIP() << "no space is set aside here";
  scene.fs.asked.clear();
  NewFileSpace space(scene.file, scene.old, 0.25, {});
  ASSERT_TRUE(WriteTo(space, scene.file, 15 * kMiB));
  const int64_t first = static_cast<int64_t>(20 * kMiB * 0.25 * 1.05);
  const std::vector<std::pair<int64_t, int64_t>> expected{
      {0, first}, {first, 8 * kMiB}, {first + 8 * kMiB, 20 * kMiB - first - 8 * kMiB}};
  EXPECT_EQ(scene.fs.asked, expected);
  // Space past the end is not the file's: its size is what was written.
  int64_t size = 0;
  ASSERT_TRUE(scene.file.SizeInBytes(&size));
  EXPECT_EQ(size, 15 * kMiB);
  EXPECT_GT(AllocatedBytes(scene.dir.Path("TEMP$$$$.MSG")), 15 * kMiB);
  ASSERT_TRUE(space.Trim());
  EXPECT_EQ(scene.fs.cuts, std::vector<int64_t>{15 * kMiB});
  EXPECT_LE(AllocatedBytes(scene.dir.Path("TEMP$$$$.MSG")), 15 * kMiB + 64 * 1024);
  EXPECT_FALSE(scene.io.HasCause());
}

TEST(NewFileSpaceTest, AFileSystemThatRefusesIsAskedOnceAndWrittenAsBefore) {
  PosixFileSystem posix;
  Scene scene(posix, 4 * kMiB, true);
  NewFileSpace space(scene.file, scene.old, 1.0, {});
  ASSERT_TRUE(WriteTo(space, scene.file, 3 * kMiB));
  EXPECT_EQ(scene.fs.asked.size(), 1u);
  ASSERT_TRUE(space.Trim());
  EXPECT_TRUE(scene.fs.cuts.empty());
  EXPECT_FALSE(scene.io.HasCause());
}

// A full disk as space is set aside, or an old file whose size cannot be had, fails
// the reservation with that file's cause.
TEST(NewFileSpaceTest, AFailureIsTheFailingFilesWithItsCause) {
  struct Case {
    fixture::FaultRule rule;
    const char* file;
    const char* operation;
  };
  const Case cases[] = {
      {{fixture::FsOp::Preallocate, "", 0, -1}, "TEMP$$$$.MSG", "allocate"},
      {{fixture::FsOp::Size, "OLD.BRD", 0, -1}, "OLD.BRD", "size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    fixture::FaultyFileSystem faulty;
    faulty.AddFault(c.rule);
    Scene scene(faulty, 4 * kMiB);
    NewFileSpace space(scene.file, scene.old, 1.0, {});
    EXPECT_FALSE(space.Reserve(kMiB));
    ASSERT_TRUE(scene.io.HasCause());
    const IoCause cause = scene.io.TakeCause();
    EXPECT_EQ(cause.path, scene.dir.Path(c.file));
    EXPECT_EQ(cause.operation, c.operation);
  }
}

}  // namespace
}  // namespace vendol
