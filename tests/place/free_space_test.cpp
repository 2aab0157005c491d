/*
 * Exercises the check that a message directory has room for a pack, which passes when the free
 * bytes exceed twice the summed sizes of the first two files found for the base. The fixture
 * writes sized files into a temporary directory, sets the free figure in `fs_` and asks through
 * the mapped directory. Several tests put that figure exactly at the limit and then one byte above
 * it. Others look at which directory was asked about, or use a file system whose free space grows
 * between two questions.
 */
#include "place/hold_base.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "pack/base_files.h"
#include "platform/files/forwarding_file_system.h"

namespace vendol {
namespace {

using fixture::FaultyFileSystem;

class FreeSpaceTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(MessageDir()); }
  std::string MessageDir() const { return dir_.Path("MSGS"); }
  // The check as a base is held: its message directory mapped with its names.
  bool CheckBase(const std::string& messagePath, const std::string& fileName) {
    // The two strings are joined as they stand, so `messagePath` has to end in a separator or be
    // empty.
    return CheckFreeSpace(fs_, messagePath + fileName, MapBasePaths(fs_, messagePath, fileName).directory);
  }
  void WriteSized(const std::string& name, uintmax_t size) {
    const std::string path = MessageDir() + "/" + name;
    fixture::WriteFile(path, "");
    std::filesystem::resize_file(path, size);  // sparse: no disk space is used
  }
  bool Check(int64_t freeBytes) {
    fs_.ReportFreeBytes(freeBytes);
    return CheckBase(MessageDir() + "/", "GENERAL");
  }

  fixture::TempDir dir_;
  FaultyFileSystem fs_;
};

TEST_F(FreeSpaceTest, NeedsStrictlyMoreThanTwiceTheBase) {
  WriteSized("GENERAL.MIX", 100);
  WriteSized("GENERAL.BRD", 200);
  // 100 + 200 = 300 and twice that is 600, so exactly 600 free bytes fail and 601 pass.
  EXPECT_FALSE(Check(600));
  EXPECT_TRUE(Check(601));
  EXPECT_FALSE(Check(0));
}

TEST_F(FreeSpaceTest, AsksAboutTheMessageDirectory) {
  WriteSized("GENERAL.MIX", 1);
  WriteSized("GENERAL.BRD", 1);
  char before[4096];
  ASSERT_NE(::getcwd(before, sizeof before), nullptr);
  // Two files of one byte need more than 4 free bytes. The working directory belongs to the whole
  // process, so the check must leave it as it was.
  EXPECT_TRUE(Check(5));
  EXPECT_EQ(fs_.LastFreeBytesDirectory(), MessageDir());
  char after[4096];
  ASSERT_NE(::getcwd(after, sizeof after), nullptr);
  EXPECT_STREQ(before, after);
}

// The temporary files are written in the message directory, wherever a base's name
// that carries a directory of its own leads.
TEST_F(FreeSpaceTest, ABaseInADirectoryOfItsOwnIsMeasuredInTheMessageDirectory) {
  std::filesystem::create_directory(MessageDir() + "/SUB");
  fixture::WriteFile(MessageDir() + "/SUB/GENERAL.MIX", "");
  fixture::WriteFile(MessageDir() + "/SUB/GENERAL.BRD", "");
  fs_.ReportFreeBytes(1);
  EXPECT_TRUE(CheckBase(MessageDir() + "/", "SUB/GENERAL"));
  EXPECT_EQ(fs_.LastFreeBytesDirectory(), MessageDir());
}

TEST_F(FreeSpaceTest, DosSpellingOfTheMessagePathFindsTheSameFiles) {
  WriteSized("GENERAL.MIX", 100);
  WriteSized("GENERAL.BRD", 200);
  fs_.ReportFreeBytes(600);
  // The refusal at 600 shows that the files were found: without them the estimate would be 0 and
  // 600 would pass.
  EXPECT_FALSE(CheckBase(dir_.path() + "\\msgs\\", "general"));
  fs_.ReportFreeBytes(601);
  EXPECT_TRUE(CheckBase(dir_.path() + "\\msgs\\", "general"));
}

// Twice a base of 1.5 GB does not fit in 32 bits; in 64 it does not wrap into a pass.
TEST_F(FreeSpaceTest, LargeBasesDoNotWrapAround) {
  WriteSized("GENERAL.MIX", 25);
  WriteSized("GENERAL.BRD", 1'500'000'000);
  // Twice 1,500,000,025 is 3,000,000,050; wrapped into a signed 32-bit number it would be
  // negative, and this figure would pass.
  EXPECT_FALSE(Check(1'000'000'000));
  EXPECT_FALSE(Check(3'000'000'050));
  EXPECT_TRUE(Check(3'000'000'051));
}

TEST_F(FreeSpaceTest, TheFirstTwoFilesFoundMakeTheEstimate) {
  // The estimate is 2 * (1000 + 200) = 2400, with GENERAL.MIX left out as the third file found.
  WriteSized("GENERAL.AAA", 1000);  // found before the base's own files
  WriteSized("GENERAL.BRD", 200);
  WriteSized("GENERAL.MIX", 100);
  WriteSized("GENERALX.BRD", 5000);  // another name: not counted
  EXPECT_FALSE(Check(2400));
  EXPECT_TRUE(Check(2401));
}

TEST_F(FreeSpaceTest, ABaseWithoutFilesNeedsNothing) {
  // The estimate is 0, but the comparison stays strict: one free byte passes and a full disk still
  // fails.
  EXPECT_TRUE(Check(1));
  EXPECT_FALSE(Check(0));
}

TEST_F(FreeSpaceTest, UnreadableFreeSpaceFails) {
  fs_.AddFault({fixture::FsOp::FreeBytes, "", 0, -1});
  EXPECT_FALSE(CheckBase(MessageDir() + "/", "GENERAL"));
}

// Free space that grows once the closes left for later are done, as the blocks of
// the last replace's old files come back.
class GivingBackFileSystem final : public ForwardingFileSystem {
 public:
  GivingBackFileSystem(FileSystem& inner, bool pending) : ForwardingFileSystem(inner), pending_(pending) {}
  IoResult FreeBytes(const std::string&, int64_t* bytes) override {
    ++asked;
    *bytes = given_ ? 601 : 600;
    return {};
  }
  bool AwaitLaterCloses() override {
    // `given_` takes the old value of `pending_` before the exchange clears it, so the first wait
    // reports true and lifts the figure from 600 to 601.
    given_ = pending_;
    return std::exchange(pending_, false);
  }
  int asked = 0;

 private:
  bool pending_;
  bool given_ = false;
};

TEST_F(FreeSpaceTest, SpaceStillBeingGivenBackCountsOnceItIs) {
  WriteSized("GENERAL.MIX", 100);
  WriteSized("GENERAL.BRD", 200);
  GivingBackFileSystem givingBack(fs_, true);
  const std::string directory = MapBasePaths(fs_, MessageDir() + "/", "GENERAL").directory;
  // The base needs more than 600: the first answer falls short, the wait reports progress and the
  // second answer, 601, passes. With nothing pending the check gives up after one question.
  EXPECT_TRUE(CheckFreeSpace(givingBack, MessageDir() + "/GENERAL", directory));
  EXPECT_EQ(givingBack.asked, 2);
  GivingBackFileSystem nothingPending(fs_, false);
  EXPECT_FALSE(CheckFreeSpace(nothingPending, MessageDir() + "/GENERAL", directory));
  EXPECT_EQ(nothingPending.asked, 1);
}

TEST_F(FreeSpaceTest, AMessagePathWithoutDirectoryMeansTheCurrentOne) {
  fs_.ReportFreeBytes(1);
  EXPECT_TRUE(CheckBase("", "NOSUCHBASE"));
  EXPECT_EQ(fs_.LastFreeBytesDirectory(), std::filesystem::current_path().string());
}

TEST_F(FreeSpaceTest, ADriveRootIsMeasuredOnThatDrive) {
  WriteSized("GENERAL.MIX", 100);
  WriteSized("GENERAL.BRD", 200);
  ::setenv("VENDOL_DRIVE_Q", MessageDir().c_str(), 1);
  fs_.ReportFreeBytes(601);
  // The result is kept in a variable so that the drive setting is removed again before anything is
  // expected of it.
  const bool passed = CheckBase("Q:\\", "GENERAL");
  ::unsetenv("VENDOL_DRIVE_Q");
  EXPECT_TRUE(passed);
  EXPECT_EQ(std::filesystem::path(fs_.LastFreeBytesDirectory()), std::filesystem::path(MessageDir()));
}

}  // namespace
}  // namespace vendol
