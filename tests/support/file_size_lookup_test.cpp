/*
 * Checks the lookup of file sizes by name or pattern, mostly against real files in a temporary
 * directory. FileSizeLookup returns whether anything matched and fills a FoundFiles owned by the
 * caller: count holds the number of matches, and sizes is filled from index 1, not 0. Entries
 * beyond count keep their values from earlier lookups, so a caller has to go by count before
 * reading sizes.
 */
#include "support/file_size_lookup.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <limits>
#include <string>

#include "fixture/bbs_fixture.h"
#include "platform/files/posix_file_system.h"
#include "support/permission_checking_file_system.h"

namespace vendol {
namespace {

using fixture::TempDir;
using fixture::WriteFile;

class FileSizeLookupTest : public ::testing::Test {
 protected:
  void Put(const std::string& name, size_t size) { WriteFile(dir.Path(name), std::string(size, 'x')); }

  TempDir dir;
  PosixFileSystem fs;
  FoundFiles found;
};

TEST_F(FileSizeLookupTest, ExactNameFindsThatFile) {
  Put("GENERAL.MIX", 75);
  Put("GENERAL.BRD", 1000);
  EXPECT_TRUE(FileSizeLookup(fs, dir.Path("GENERAL.MIX"), found));
  EXPECT_EQ(found.count, 1);
  EXPECT_EQ(found.sizes[1], 75);
}

TEST_F(FileSizeLookupTest, WildcardGivesSizesInSearchOrder) {
  // Created in the opposite order to the one expected, so the result cannot simply follow
  // creation.
  Put("GENERAL.MIX", 75);
  Put("GENERAL.BRD", 1000);
  Put("OTHER.MIX", 5);
  EXPECT_TRUE(FileSizeLookup(fs, dir.Path("GENERAL.*"), found));
  EXPECT_EQ(found.count, 2);
  EXPECT_EQ(found.sizes[1], 1000);  // .BRD sorts before .MIX
  EXPECT_EQ(found.sizes[2], 75);
}

TEST_F(FileSizeLookupTest, NoMatchLeavesEarlierEntries) {
  Put("A.LOG", 123);
  ASSERT_TRUE(FileSizeLookup(fs, dir.Path("A.LOG"), found));
  EXPECT_FALSE(FileSizeLookup(fs, dir.Path("NOTHING.*"), found));
  EXPECT_EQ(found.count, 0);
  EXPECT_EQ(found.sizes[1], 123);
}

TEST_F(FileSizeLookupTest, ShorterLookupLeavesLaterEntries) {
  Put("X.MIX", 10);
  Put("X.BRD", 20);
  Put("Y.MIX", 30);
  ASSERT_TRUE(FileSizeLookup(fs, dir.Path("X.*"), found));
  ASSERT_EQ(found.count, 2);
  EXPECT_TRUE(FileSizeLookup(fs, dir.Path("Y.*"), found));
  EXPECT_EQ(found.count, 1);
  EXPECT_EQ(found.sizes[1], 30);
  EXPECT_EQ(found.sizes[2], 10);
}

TEST_F(FileSizeLookupTest, StopsAtEightyFiles) {
  for (int i = 0; i < 100; ++i) {
    char name[16];
    // Each file's size equals its number, and the leading zeros make name order match number
    // order. Entry 1 is therefore F000 with size 0 and entry 80 is F079 with size 79; the
    // remaining 20 files are dropped, yet the lookup still succeeds.
    std::snprintf(name, sizeof name, "F%03d.DAT", i);
    Put(name, static_cast<size_t>(i));
  }
  EXPECT_TRUE(FileSizeLookup(fs, dir.Path("*.DAT"), found));
  EXPECT_EQ(found.count, 80);
  for (int i = 1; i <= 80; ++i) EXPECT_EQ(found.sizes[static_cast<size_t>(i)], i - 1);
}

TEST_F(FileSizeLookupTest, EmptyFilesCountWithSizeZero) {
  Put("EMPTY.LOG", 0);
  // A value other than 0 is put in first, so the 0 below must have been written by the lookup.
  found.sizes[1] = 77;
  EXPECT_TRUE(FileSizeLookup(fs, dir.Path("EMPTY.LOG"), found));
  EXPECT_EQ(found.count, 1);
  EXPECT_EQ(found.sizes[1], 0);
}

TEST_F(FileSizeLookupTest, DirectoriesAndMissingDirectoriesFindNothing) {
  // The directory's name matches the pattern, but only regular files count.
  std::filesystem::create_directories(dir.Path("SUB.DIR"));
  EXPECT_FALSE(FileSizeLookup(fs, dir.Path("SUB.*"), found));
  EXPECT_EQ(found.count, 0);
  EXPECT_FALSE(FileSizeLookup(fs, dir.Path("no-such-dir/*.*"), found));
  EXPECT_EQ(found.count, 0);
}

TEST_F(FileSizeLookupTest, DosPatternIsMappedToTheHost) {
  std::filesystem::create_directories(dir.Path("msgs"));
  WriteFile(dir.Path("msgs/general.mix"), std::string(50, 'i'));
  ::setenv("VENDOL_DRIVE_C", dir.path().c_str(), 1);
  // The variable stands in for drive C:, and the upper-case pattern finds lower-case names. The
  // result is kept until the variable is removed, so that later tests do not see it.
  const bool any = FileSizeLookup(fs, "C:\\MSGS\\GENERAL.*", found);
  ::unsetenv("VENDOL_DRIVE_C");
  EXPECT_TRUE(any);
  EXPECT_EQ(found.count, 1);
  EXPECT_EQ(found.sizes[1], 50);
}

// A directory that holds a file too large for 32 bits.
class HugeFileSystem final : public testing_support::ForwardingFileSystem {
 public:
  IoResult ListDirectory(const std::string&, std::vector<DirEntry>* entries) override {
    DirEntry huge;
    huge.name = "HUGE.BRD";
    huge.isRegular = true;
    entries->assign(1, huge);
    return {};
  }
  IoResult Stat(const std::string& path, FileInfo* info) override {
    // Only this one path gets the invented size; other paths are looked up as usual.
    if (path != "/anywhere/HUGE.BRD") return ForwardingFileSystem::Stat(path, info);
    *info = FileInfo{};
    info->exists = info->isRegular = true;
    // 3 GiB is 3221225472, above the 32-bit limit of 2147483647. The shift needs the 64-bit
    // operand, as the value does not fit a 32-bit int.
    info->size = int64_t{3} << 30;
    return {};
  }
};

TEST(FileSizeLookupLimitTest, SizeBeyondThirtyTwoBitsIsHeldAtTheLimit) {
  HugeFileSystem fs;
  FoundFiles found;
  EXPECT_TRUE(FileSizeLookup(fs, "/anywhere/HUGE.*", found));
  EXPECT_EQ(found.count, 1);
  EXPECT_EQ(found.sizes[1], std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace vendol
