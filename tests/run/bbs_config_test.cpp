/*
 * Checks how STATUS.DAT and BOARDS.DAT are read, using files in a temporary directory. Each test
 * starts in a freshly written BBS of ten bases, made the current directory because STATUS.DAT is
 * looked for there. The tables pair a function that alters the files with the paths, or the exit
 * code and console lines, that the read must then give. For BOARDS.DAT a test opens the file by
 * its data path and then counts or reads records; a failed read or size query must close it and
 * stay available from LastFailure. Console output is captured, so silence is tested as well as
 * messages.
 */
#include "run/bbs_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/run_results.h"
#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "fixture/faulty_file_system.h"
#include "platform/files/io_status.h"
#include "run/console_lines.h"
#include "support/permission_checking_file_system.h"

namespace vendol {
namespace {

using fixture::ReadFile;
using fixture::WriteFile;
using Lines = std::vector<std::string>;
using testing_support::SplitLines;

// One element per console line, blank ones included. The two texts differ in punctuation after the
// file name, and the comparison is exact.
const Lines kStatusUnreadable = {"", "Error reading STATUS.DAT  Program aborted!", ""};
const Lines kBoardsUnreadable = {"", "Error reading BOARDS.DAT.  Program aborted!", ""};

// permissions replaces the whole mode by default, so only the three read bits remain. The
// read-only cases expect the open to fail on such a file even though reading it is allowed.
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
      // Limits run from 100 to 109, so a value read back tells which record it came from.
      base.messageLimit = static_cast<uint16_t>(100 + i);
      base.writeFiles = false;
      bbs.bases.push_back(base);
    }
    // The caret pairs must be gone when the record is read: this name comes back as "General
    // Chat".
    bbs.bases[3].name = "^1General ^3Chat";
    fixture::WriteBbs(dir.path(), bbs);
    // Saved before the change below, as TearDown needs it. The current directory belongs to the
    // whole process, so later tests would otherwise start in this one's directory.
    saved_ = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    console = MakeCapturingConsole(&sink);
  }
  void TearDown() override { std::filesystem::current_path(saved_); }

  // Gives nullopt when the run can go on, or the exit code it has to end with.
  std::optional<ExitCode> ReadStatus() { return ReadStatusFile(fs, *console, status); }
  Lines Output() const { return SplitLines(sink); }
  // The trailing separator is required: Open puts the file name straight after this string.
  std::string DataPath() const { return dir.Path("DATA/"); }

  fixture::TempDir dir;
  testing_support::PermissionCheckingFileSystem fs;
  // Declared before the console, which is given its address, so that it is destroyed after it.
  std::string sink;
  std::unique_ptr<Console> console;
  StatusRecord status;

 private:
  std::filesystem::path saved_;
};

// What a case does to the BBS before STATUS.DAT is read; `dir` is its root.
using Arrange = void (*)(const fixture::TempDir& dir);

// Also serves the missing BOARDS.DAT case, where the path alone causes the failure.
void AsWritten(const fixture::TempDir&) {}
void LowerCaseName(const fixture::TempDir& dir) {
  std::filesystem::rename(dir.Path("STATUS.DAT"), dir.Path("status.dat"));
}
void TwoRecords(const fixture::TempDir& dir) {
  WriteFile(dir.Path("STATUS.DAT"), fixture::StatusRecordBytes("C:\\BBS\\", "C:\\BBS\\MSGS\\") +
                                        fixture::StatusRecordBytes("X:\\", "Y:\\"));
}
// Each path is a length byte followed by its characters: the data path at 0 and 1 to 255, the
// message path at 320 and 321 to 575. 255 is the most a length byte can say, and the differing
// letters show if the two are mixed up.
void FullLengthPaths(const fixture::TempDir& dir) {
  std::string bytes(kStatusRecordSize, '\0');
  bytes[0] = static_cast<char>(255);
  bytes.replace(1, 255, std::string(255, 'd'));
  bytes[320] = static_cast<char>(255);
  bytes.replace(321, 255, std::string(255, 'm'));
  WriteFile(dir.Path("STATUS.DAT"), bytes);
}
void OnlyInTheDataDirectory(const fixture::TempDir& dir) {
  std::filesystem::rename(dir.Path("STATUS.DAT"), dir.Path("DATA/STATUS.DAT"));
}
// The file has to go first, since a directory cannot be created over it. The result is the same as
// for no file at all, not an unreadable one.
void DirectoryInItsPlace(const fixture::TempDir& dir) {
  std::filesystem::remove(dir.Path("STATUS.DAT"));
  std::filesystem::create_directory(dir.Path("STATUS.DAT"));
}
void OneByteShort(const fixture::TempDir& dir) {
  const std::string bytes = ReadFile(dir.Path("STATUS.DAT"));
  WriteFile(dir.Path("STATUS.DAT"), bytes.substr(0, kStatusRecordSize - 1));
}
void ReadOnly(const fixture::TempDir& dir) { MakeReadOnly(dir.Path("STATUS.DAT")); }

struct StatusRead {
  const char* name;
  Arrange arrange;
  std::string dataPath;     // below the BBS root when `inRoot`
  std::string messagePath;
  // The temporary root is known only once the test runs, so the table holds such paths relative to
  // it. The other paths are compared exactly as stored, drive letters and backslashes included.
  bool inRoot;
};

class StatusReadTest : public BbsConfigTest, public ::testing::WithParamInterface<StatusRead> {};

TEST_P(StatusReadTest, GivesBothDirectories) {
  const StatusRead& c = GetParam();
  // Has to come before the read, and changes the BBS that SetUp has already written.
  c.arrange(dir);
  EXPECT_EQ(ReadStatus(), std::nullopt);
  EXPECT_EQ(status.dataPath, c.inRoot ? dir.Path(c.dataPath) : c.dataPath);
  EXPECT_EQ(status.messagePath, c.inRoot ? dir.Path(c.messagePath) : c.messagePath);
  EXPECT_TRUE(Output().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusReadTest,
    ::testing::Values(StatusRead{"AsWritten", AsWritten, "DATA/", "MSGS/", true},
                      // the name is matched without regard to case
                      StatusRead{"LowerCaseName", LowerCaseName, "DATA/", "MSGS/", true},
                      // a longer file counts by its first record
                      StatusRead{"TwoRecords", TwoRecords, "C:\\BBS\\", "C:\\BBS\\MSGS\\", false},
                      // the paths use all of their length byte
                      StatusRead{"FullLengthPaths", FullLengthPaths, std::string(255, 'd'), std::string(255, 'm'),
                                 false}),
    [](const auto& test) { return std::string(test.param.name); });

struct StatusFailure {
  const char* name;
  Arrange arrange;
  ExitCode exitCode;
  Lines output;
};

class StatusFailureTest : public BbsConfigTest, public ::testing::WithParamInterface<StatusFailure> {};

TEST_P(StatusFailureTest, EndsTheRunWithItsMessage) {
  const StatusFailure& c = GetParam();
  c.arrange(dir);
  EXPECT_EQ(ReadStatus(), c.exitCode);
  EXPECT_EQ(Output(), c.output);
}

const Lines kStatusNotFound = {"Can't find STATUS.DAT", ""};

// A name that is absent or a directory counts as no file; a file that is there but cannot be
// opened, or is short of one whole record, counts as unreadable. The two outcomes have different
// exit codes and texts.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusFailureTest,
    ::testing::Values(
        // only the current directory is searched
        StatusFailure{"OnlyInTheDataDirectory", OnlyInTheDataDirectory, ExitCode::NoStatusFile, kStatusNotFound},
        StatusFailure{"DirectoryInItsPlace", DirectoryInItsPlace, ExitCode::NoStatusFile, kStatusNotFound},
        StatusFailure{"OneByteShort", OneByteShort, ExitCode::StatusUnreadable, kStatusUnreadable},
        // fails to open
        StatusFailure{"ReadOnly", ReadOnly, ExitCode::StatusUnreadable, kStatusUnreadable}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(BbsConfigTest, BoardsFileGivesBaseCountAndRecords) {
  BoardsFile boards(fs);
  ASSERT_TRUE(boards.Open(DataPath(), *console));
  // Starts at -1 so that a count left unwritten cannot pass for a real one.
  int32_t count = -1;
  EXPECT_TRUE(boards.BaseCount(&count));
  EXPECT_EQ(count, 10);
  BoardRecord board;
  ASSERT_TRUE(boards.ReadBoardRecord(9, board));
  EXPECT_EQ(board.name, "Base 9");
  EXPECT_EQ(board.fileName, "BASE9");
  EXPECT_EQ(board.messageLimit, 109);
  // Going back from record 9 to record 3 shows that records are found by number and not read in
  // sequence.
  ASSERT_TRUE(boards.ReadBoardRecord(3, board));
  EXPECT_EQ(board.name, "General Chat");
  EXPECT_EQ(board.fileName, "BASE3");
  EXPECT_TRUE(Output().empty());
}

TEST_F(BbsConfigTest, PartialRecordIsNotABase) {
  // The file becomes 2300 bytes, so the ten records take 2230, or 223 each. Dividing 2300 by 223
  // gives 10 with 70 left over, and record 10, having only those 70 bytes, cannot be read.
  WriteFile(dir.Path("DATA/BOARDS.DAT"), ReadFile(dir.Path("DATA/BOARDS.DAT")) + std::string(70, 'x'));
  BoardsFile boards(fs);
  ASSERT_TRUE(boards.Open(DataPath(), *console));
  int32_t count = -1;
  EXPECT_TRUE(boards.BaseCount(&count));
  EXPECT_EQ(count, 10);  // 2300 bytes
  BoardRecord board;
  EXPECT_FALSE(boards.ReadBoardRecord(10, board));
}

TEST_F(BbsConfigTest, FailedRecordReadClosesTheFileQuietly) {
  BoardsFile boards(fs);
  ASSERT_TRUE(boards.Open(DataPath(), *console));
  BoardRecord board;
  // The ten records are numbered 0 to 9, so this one starts at the end of the file.
  EXPECT_FALSE(boards.ReadBoardRecord(10, board));
  EXPECT_FALSE(boards.IsOpen());
  // Record 0 exists, but a file closed by a failure is not opened again. LastFailure below still
  // tells of the read that closed it.
  EXPECT_FALSE(boards.ReadBoardRecord(0, board));
  EXPECT_TRUE(Output().empty());
  EXPECT_EQ(boards.LastFailure().operation, "read");
}

// A size the open file cannot give is the file's failure, told at once: the file is
// closed and the failure kept, and no base is counted.
TEST_F(BbsConfigTest, FailedSizeQueryFailsTheCountAndClosesTheFile) {
  fixture::FaultyFileSystem faulty(fs);
  faulty.AddFault({fixture::FsOp::Size, "BOARDS.DAT", 0, 1});
  BoardsFile boards(faulty);
  ASSERT_TRUE(boards.Open(DataPath(), *console));
  int32_t count = -1;
  EXPECT_FALSE(boards.BaseCount(&count));
  // Set to 0 even though the call fails, so a caller that goes on to use the count finds no bases.
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(boards.IsOpen());
  EXPECT_EQ(boards.LastFailure().operation, "size");
  EXPECT_TRUE(Output().empty());
}

void BoardsReadOnly(const fixture::TempDir& dir) { MakeReadOnly(dir.Path("DATA/BOARDS.DAT")); }

struct BoardsOpenFailure {
  const char* name;
  Arrange arrange;
  // "DATA" without its separator makes Open look for a name ending in DATABOARDS.DAT.
  const char* dataPath;  // below the BBS root
};

class BoardsOpenFailureTest : public BbsConfigTest, public ::testing::WithParamInterface<BoardsOpenFailure> {};

TEST_P(BoardsOpenFailureTest, LeavesTheFileClosedWithItsMessage) {
  const BoardsOpenFailure& c = GetParam();
  c.arrange(dir);
  BoardsFile boards(fs);
  EXPECT_FALSE(boards.Open(dir.Path(c.dataPath), *console));
  EXPECT_FALSE(boards.IsOpen());
  int32_t count = -1;
  // Counting on a file that never opened succeeds with 0, unlike a failed size query, which
  // returns false. It also prints nothing, as the output below holds only the message from Open.
  EXPECT_TRUE(boards.BaseCount(&count));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(Output(), kBoardsUnreadable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardsOpenFailureTest,
    ::testing::Values(
        // without the final separator the name runs into the directory's: no such file
        BoardsOpenFailure{"Missing", AsWritten, "DATA"},
        BoardsOpenFailure{"ReadOnly", BoardsReadOnly, "DATA/"}),
    [](const auto& test) { return std::string(test.param.name); });

// The length bytes claim 200 and 255 characters for fields of 40 and 112. The name fills 1 to 40
// and the file name 42 to 153, so a read that trusted the lengths would pick up bytes of the next
// fields.
std::string OverlongLengthBytes() {
  std::string record(kBoardRecordSize, '\0');
  record[0] = static_cast<char>(200);
  record.replace(1, 40, std::string(40, 'N'));
  record[41] = static_cast<char>(255);
  record.replace(42, 112, std::string(112, 'f'));
  // The limit is stored low byte first, so 0x34 and then 0x12 read as 0x1234.
  record[154] = static_cast<char>(0x34);
  record[155] = static_cast<char>(0x12);
  record.replace(156, 67, std::string(67, 'z'));
  return record;
}

// The length byte says five, so the junk at 6 to 10 must not be read. The closing caret has
// nothing after it and is kept, unlike the caret pairs in base 3's name.
std::string JunkAfterTheName() {
  std::string record = fixture::BoardRecordBytes("Sale^", "SALES", 0);
  record.replace(6, 5, "JUNK!");  // bytes after the name's five characters
  return record;
}

struct BoardRead {
  const char* name;
  std::string (*record)();
  std::string baseName;
  std::string fileName;
  uint16_t messageLimit;
};

class BoardReadTest : public BbsConfigTest, public ::testing::WithParamInterface<BoardRead> {};

TEST_P(BoardReadTest, ReadsTheFieldsAsTheirLengthBytesAndSizesAllow) {
  const BoardRead& c = GetParam();
  // Replaces all ten records with this one, which is why record 0 is read.
  WriteFile(dir.Path("DATA/BOARDS.DAT"), c.record());
  BoardsFile boards(fs);
  ASSERT_TRUE(boards.Open(DataPath(), *console));
  BoardRecord board;
  ASSERT_TRUE(boards.ReadBoardRecord(0, board));
  EXPECT_EQ(board.name, c.baseName);
  EXPECT_EQ(board.fileName, c.fileName);
  EXPECT_EQ(board.messageLimit, c.messageLimit);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardReadTest,
    ::testing::Values(
        // length bytes beyond their fields are cut
        BoardRead{"OverlongLengthBytes", OverlongLengthBytes, std::string(40, 'N'), std::string(112, 'f'), 0x1234},
        // only the first length-byte characters count
        BoardRead{"JunkAfterTheName", JunkAfterTheName, "Sale^", "SALES", 0}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vendol
