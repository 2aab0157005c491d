#include "run/bbs_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "platform/io_status.h"
#include "run/console_lines.h"
#include "run/run_results.h"
#include "support/forwarding_file_system.h"

namespace vendol {
namespace {

using fixture::ReadFile;
using fixture::WriteFile;
using Lines = std::vector<std::string>;
using testing_support::SplitLines;

const Lines kStatusUnreadable = {"", "Error reading STATUS.DAT  Program aborted!", ""};
const Lines kBoardsUnreadable = {"", "Error reading BOARDS.DAT.  Program aborted!", ""};

void MakeReadOnly(const std::string& path) {
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                         std::filesystem::perms::others_read);
}

// Runs in a fresh directory that holds a BBS of ten bases, as the current directory.
class BbsConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::Bbs bbs;
    for (int i = 0; i < 10; ++i) {
      fixture::Base base;
      base.name = "Base " + std::to_string(i);
      base.fileName = "BASE" + std::to_string(i);
      base.messageLimit = static_cast<uint16_t>(100 + i);
      base.writeFiles = false;
      bbs.bases.push_back(base);
    }
    bbs.bases[3].name = "^1General ^3Chat";
    fixture::WriteBbs(dir.path(), bbs);
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    console = MakeCapturingConsole(&sink);
    LastIoFailed();  // start without a failure left over by another test
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  int ReadStatus() { return ReadStatusFile(fs, *console, status); }
  Lines Output() const { return SplitLines(sink); }
  std::string DataPath() const { return dir.Path("DATA/"); }

  fixture::TempDir dir;
  testing_support::PermissionCheckingFileSystem fs;
  std::string sink;
  std::unique_ptr<Console> console;
  StatusRecord status;

 private:
  std::filesystem::path saved_;
};

TEST_F(BbsConfigTest, StatusFileGivesBothDirectories) {
  EXPECT_EQ(ReadStatus(), 0);
  EXPECT_EQ(status.dataPath, dir.Path("DATA/"));
  EXPECT_EQ(status.messagePath, dir.Path("MSGS/"));
  EXPECT_TRUE(Output().empty());
}

TEST_F(BbsConfigTest, StatusFileNameIsMatchedWithoutRegardToCase) {
  std::filesystem::rename(dir.Path("STATUS.DAT"), dir.Path("status.dat"));
  EXPECT_EQ(ReadStatus(), 0);
  EXPECT_EQ(status.messagePath, dir.Path("MSGS/"));
}

TEST_F(BbsConfigTest, StatusFileOnlyElsewhereIsNotFound) {
  std::filesystem::rename(dir.Path("STATUS.DAT"), dir.Path("DATA/STATUS.DAT"));
  EXPECT_EQ(ReadStatus(), kExitNoStatusFile);
  EXPECT_EQ(Output(), (Lines{"Can't find STATUS.DAT", ""}));
}

TEST_F(BbsConfigTest, DirectoryNamedStatusDatDoesNotCount) {
  std::filesystem::remove(dir.Path("STATUS.DAT"));
  std::filesystem::create_directory(dir.Path("STATUS.DAT"));
  EXPECT_EQ(ReadStatus(), kExitNoStatusFile);
  EXPECT_EQ(Output(), (Lines{"Can't find STATUS.DAT", ""}));
}

TEST_F(BbsConfigTest, ShortStatusFileIsUnreadable) {
  const std::string bytes = ReadFile(dir.Path("STATUS.DAT"));
  WriteFile(dir.Path("STATUS.DAT"), bytes.substr(0, kStatusRecordSize - 1));
  EXPECT_EQ(ReadStatus(), kExitStatusUnreadable);
  EXPECT_EQ(Output(), kStatusUnreadable);
  EXPECT_FALSE(LastIoFailed());  // the failure was tested, not left pending
}

TEST_F(BbsConfigTest, LongerStatusFileUsesItsFirstRecord) {
  WriteFile(dir.Path("STATUS.DAT"), fixture::StatusRecordBytes("C:\\BBS\\", "C:\\BBS\\MSGS\\") +
                                        fixture::StatusRecordBytes("X:\\", "Y:\\"));
  EXPECT_EQ(ReadStatus(), 0);
  EXPECT_EQ(status.dataPath, "C:\\BBS\\");
  EXPECT_EQ(status.messagePath, "C:\\BBS\\MSGS\\");
}

TEST_F(BbsConfigTest, ReadOnlyStatusFileFailsToOpen) {
  MakeReadOnly(dir.Path("STATUS.DAT"));
  EXPECT_EQ(ReadStatus(), kExitStatusUnreadable);
  EXPECT_EQ(Output(), kStatusUnreadable);
}

TEST_F(BbsConfigTest, StatusPathsUseAllOfTheirLengthByte) {
  std::string bytes(kStatusRecordSize, '\0');
  bytes[0] = static_cast<char>(255);
  bytes.replace(1, 255, std::string(255, 'd'));
  bytes[320] = static_cast<char>(255);
  bytes.replace(321, 255, std::string(255, 'm'));
  WriteFile(dir.Path("STATUS.DAT"), bytes);
  EXPECT_EQ(ReadStatus(), 0);
  EXPECT_EQ(status.dataPath, std::string(255, 'd'));
  EXPECT_EQ(status.messagePath, std::string(255, 'm'));
}

TEST_F(BbsConfigTest, BoardsFileGivesBaseCountAndRecords) {
  BoardsFile boards(fs);
  ASSERT_TRUE(boards.Open(DataPath(), *console));
  EXPECT_EQ(boards.BaseCount(), 10);
  BoardRecord board;
  ASSERT_TRUE(boards.ReadBoardRecord(9, board));
  EXPECT_EQ(board.name, "Base 9");
  EXPECT_EQ(board.fileName, "BASE9");
  EXPECT_EQ(board.messageLimit, 109);
  ASSERT_TRUE(boards.ReadBoardRecord(3, board));
  EXPECT_EQ(board.name, "General Chat");
  EXPECT_EQ(board.fileName, "BASE3");
  EXPECT_TRUE(Output().empty());
}

TEST_F(BbsConfigTest, PartialRecordIsNotABase) {
  WriteFile(dir.Path("DATA/BOARDS.DAT"), ReadFile(dir.Path("DATA/BOARDS.DAT")) + std::string(70, 'x'));
  BoardsFile boards(fs);
  ASSERT_TRUE(boards.Open(DataPath(), *console));
  EXPECT_EQ(boards.BaseCount(), 10);  // 2300 bytes
  BoardRecord board;
  EXPECT_FALSE(boards.ReadBoardRecord(10, board));
}

TEST_F(BbsConfigTest, FailedRecordReadClosesTheFileQuietly) {
  BoardsFile boards(fs);
  ASSERT_TRUE(boards.Open(DataPath(), *console));
  BoardRecord board;
  EXPECT_FALSE(boards.ReadBoardRecord(10, board));
  EXPECT_FALSE(boards.IsOpen());
  EXPECT_FALSE(boards.ReadBoardRecord(0, board));
  EXPECT_TRUE(Output().empty());
  EXPECT_FALSE(LastIoFailed());
}

TEST_F(BbsConfigTest, MissingOrReadOnlyBoardsFileFailsToOpen) {
  {
    BoardsFile boards(fs);
    // Without the final separator the name runs into the directory's.
    EXPECT_FALSE(boards.Open(dir.Path("DATA"), *console));
    EXPECT_FALSE(boards.IsOpen());
    EXPECT_EQ(boards.BaseCount(), 0);
  }
  EXPECT_EQ(Output(), kBoardsUnreadable);
  sink.clear();
  MakeReadOnly(dir.Path("DATA/BOARDS.DAT"));
  BoardsFile boards(fs);
  EXPECT_FALSE(boards.Open(DataPath(), *console));
  EXPECT_EQ(Output(), kBoardsUnreadable);
  EXPECT_FALSE(LastIoFailed());
}

TEST_F(BbsConfigTest, LengthBytesBeyondTheirFieldsAreCut) {
  std::string record(kBoardRecordSize, '\0');
  record[0] = static_cast<char>(200);
  record.replace(1, 40, std::string(40, 'N'));
  record[41] = static_cast<char>(255);
  record.replace(42, 112, std::string(112, 'f'));
  record[154] = static_cast<char>(0x34);
  record[155] = static_cast<char>(0x12);
  record.replace(156, 67, std::string(67, 'z'));
  WriteFile(dir.Path("DATA/BOARDS.DAT"), record);
  BoardsFile boards(fs);
  ASSERT_TRUE(boards.Open(DataPath(), *console));
  BoardRecord board;
  ASSERT_TRUE(boards.ReadBoardRecord(0, board));
  EXPECT_EQ(board.name, std::string(40, 'N'));
  EXPECT_EQ(board.fileName, std::string(112, 'f'));
  EXPECT_EQ(board.messageLimit, 0x1234);
}

TEST_F(BbsConfigTest, OnlyTheFirstLengthBytesCharactersCount) {
  std::string record = fixture::BoardRecordBytes("Sale^", "SALES", 0);
  record.replace(6, 5, "JUNK!");  // bytes after the name's five characters
  WriteFile(dir.Path("DATA/BOARDS.DAT"), record);
  BoardsFile boards(fs);
  ASSERT_TRUE(boards.Open(DataPath(), *console));
  BoardRecord board;
  ASSERT_TRUE(boards.ReadBoardRecord(0, board));
  EXPECT_EQ(board.name, "Sale^");
  EXPECT_EQ(board.fileName, "SALES");
  EXPECT_EQ(board.messageLimit, 0);
}

}  // namespace
}  // namespace vendol
