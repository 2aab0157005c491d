/*
 * Checks, byte for byte, what a run's log holds after it is opened, written and closed, and what
 * is left when a step fails. Opening puts a separator and a start line after the old text,
 * WriteLine adds lines, and Close adds the end line, while LetGo gives up the file without one.
 * The clock moves only when a test sets it, so the expected times are exact. Later tests use a
 * file system with injected faults, added after Open where the start record has to succeed.
 */
#include "log/activity_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "fixture/fixed_clock.h"
#include "log/log_test_support.h"
#include "platform/files/dos_path.h"
#include "platform/files/io_status.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

using fixture::ReadFile;
using fixture::TempDir;
using fixture::WriteFile;
using testing_support::CurrentDirectoryGuard;
using fixture::FaultyFileSystem;
using fixture::FsOp;
using testing_support::kCurrentRecord;
using testing_support::kEndLine;
using testing_support::kRunEnd;
using testing_support::kRunStart;
using testing_support::kSeparatorLine;
using testing_support::kStartLine;
namespace stdfs = std::filesystem;

class ActivityLogTest : public ::testing::Test {
 protected:
  PosixFileSystem fs_;
  FixedClock clock_{kRunStart};
  TempDir dir_;
  ActivityLog log_{fs_, clock_};
};

TEST_F(ActivityLogTest, NewLogHoldsOneCompleteRunRecord) {
  const std::string path = dir_.Path("pack.log");
  ASSERT_TRUE(log_.Open("Vendol v1.1", path));
  log_.WriteLine("Base #3:  \"General\"");
  log_.WriteLine("");
  log_.WriteLine("  indented");
  clock_.Set(kRunEnd);
  log_.Close();

  // Each line gets one leading space and CR LF, so an empty line becomes a lone space and two
  // spaces of indent become three.
  EXPECT_EQ(ReadFile(path), kSeparatorLine + kStartLine + " Base #3:  \"General\"\r\n" + " \r\n" +
                                "   indented\r\n" + kEndLine);
  EXPECT_FALSE(log_.Io().HasCause());
}

TEST_F(ActivityLogTest, EndLineShowsTheMomentItIsWritten) {
  const std::string path = dir_.Path("pack.log");
  ASSERT_TRUE(log_.Open("Vendol v1.1", path));
  // The fourth value is the weekday, 4 for Thursday. Half past midnight is expected as 00:30 AM,
  // not 12:30 AM.
  clock_.Set(DateTime{1995, 3, 9, 4, 0, 30, 0});  // past midnight
  log_.Close();
  EXPECT_EQ(ReadFile(path), kCurrentRecord + "Vendol v1.1 ended on Thu, Mar 09 1995 at 00:30 AM\r\n");
}

struct AppendCase {
  const char* name;
  std::string before;
  std::string kept;  // what remains of `before` ahead of the new record
};

class AppendTest : public ActivityLogTest, public ::testing::WithParamInterface<AppendCase> {};

// Opens a log that already has text and checks which part of it stays ahead of the new record.
TEST_P(AppendTest, NewRecordFollowsTheOldText) {
  const std::string path = dir_.Path("pack.log");
  WriteFile(path, GetParam().before);
  ASSERT_TRUE(log_.Open("Vendol v1.1", path));
  // LetGo rather than Close, so that no end line follows the start record.
  log_.LetGo();
  EXPECT_EQ(ReadFile(path), GetParam().kept + kCurrentRecord);
}

// 206 bytes with the mark at offset 3. The last 128 bytes begin at offset 78, so the mark lies
// before them and the text is kept whole.
const std::string kFarMark = "old\x1A" + std::string(200, 'y') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    ExistingLogs, AppendTest,
    ::testing::Values(AppendCase{"CompleteLines", "old record\r\n", "old record\r\n"},
                      // The separator then stands on the same line as the old text.
                      AppendCase{"LastLineWithoutLineEnd", "no line end", "no line end"},
                      AppendCase{"EndOfFileMark", "old\r\n\x1A", "old\r\n"},
                      AppendCase{"TextAfterEndOfFileMark", "old\r\n\x1Agarbage", "old\r\n"},
                      AppendCase{"MarkBeyondTheLast128Bytes", kFarMark, kFarMark},
                      AppendCase{"EmptyFile", "", ""}),
    [](const auto& test) { return std::string(test.param.name); });

// The start and end titles are separate because the default one is written "program" in the start
// line but "Program" in the end line.
struct TitleCase {
  const char* name;
  std::string given;
  std::string startTitle;
  std::string endTitle;
};

class TitleTest : public ActivityLogTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, TitleIsTrimmedDefaultedAndCut) {
  const std::string path = dir_.Path("pack.log");
  ASSERT_TRUE(log_.Open(GetParam().given, path));
  log_.Close();
  EXPECT_EQ(ReadFile(path), kSeparatorLine + "Initializing " + GetParam().startTitle +
                                " on Wed, Mar 08, 1995, at 09:05 PM\r\n" + GetParam().endTitle +
                                " ended on Wed, Mar 08 1995 at 09:05 PM\r\n");
}

// A title is cut to 34 characters: of the forty given, all 20 a's and 14 of the b's remain.
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleTest,
    ::testing::Values(TitleCase{"Spaces", "   ", "program", "Program"},
                      TitleCase{"Empty", "", "program", "Program"},
                      TitleCase{"Padded", "  Vendol v1.1  ", "Vendol v1.1", "Vendol v1.1"},
                      TitleCase{"Forty", std::string(20, 'a') + std::string(20, 'b'),
                                std::string(20, 'a') + std::string(14, 'b'), std::string(20, 'a') + std::string(14, 'b')},
                      // Only the default title is capitalised at the end.
                      TitleCase{"LowerCase", "program x", "program x", "program x"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ActivityLogTest, RelativePathIsStoredInFullWithItsOnDiskCase) {
  WriteFile(dir_.Path("Pack.Log"), "old\r\n");
  {
    // The guard covers only the opening. The checks below run after it is gone, so they would fail
    // if the log had kept the relative name.
    CurrentDirectoryGuard inDir(dir_.path());
    ASSERT_TRUE(log_.Open("Vendol v1.1", "PACK.LOG"));
  }
  // The temporary directory may itself be reached through a link, hence the canonical form.
  EXPECT_EQ(log_.Path(), (stdfs::canonical(dir_.path()) / "Pack.Log").string());
  log_.LetGo();
  EXPECT_EQ(ReadFile(dir_.Path("Pack.Log")), "old\r\n" + kCurrentRecord);
  // A single entry shows that the differently cased name did not create a second log.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(dir_.path()), stdfs::directory_iterator{}), 1);
}

TEST_F(ActivityLogTest, DirectoryAsLogFails) {
  stdfs::create_directory(dir_.Path("logs"));
  EXPECT_FALSE(log_.Open("Vendol v1.1", dir_.Path("logs")));
  EXPECT_TRUE(stdfs::is_directory(dir_.Path("logs")));
  EXPECT_TRUE(log_.Io().HasCause());  // the failure is told by the result and its kept cause
  EXPECT_EQ(log_.Io().TakeCause().Text(), dir_.Path("logs") + ": open: a directory, not a file");
}

TEST_F(ActivityLogTest, MissingDirectoryOnThePathFails) {
  EXPECT_FALSE(log_.Open("Vendol v1.1", dir_.Path("missing/pack.log")));
}

// Creating the log fresh would remove whatever holds the name first.
TEST_F(ActivityLogTest, DanglingLinkAsLogFailsAndStays) {
  stdfs::create_symlink(dir_.Path("elsewhere.log"), dir_.Path("pack.log"));
  // The opening must neither replace the link nor create the file it points to.
  EXPECT_FALSE(log_.Open("Vendol v1.1", dir_.Path("pack.log")));
  EXPECT_TRUE(stdfs::is_symlink(dir_.Path("pack.log")));
  EXPECT_FALSE(stdfs::exists(dir_.Path("elsewhere.log")));
}

// The same setup as ActivityLogTest, but on a file system that can be told to fail.
class ActivityLogFaultTest : public ::testing::Test {
 protected:
  FaultyFileSystem fs;
  FixedClock clock{kRunStart};
  TempDir dir;
  ActivityLog log{fs, clock};
};

// Taken from the root instead, the relative name would make a log in "/".
TEST_F(ActivityLogFaultTest, RelativePathWithoutTheCurrentDirectoryFails) {
  fs.AddFault({FsOp::CurrentDirectory, "", 0, -1});
  // The name is derived from the temporary directory's, so a file found in the root could only
  // come from this test.
  const std::string name = "vendol-log-" + NameOf(dir.path()) + ".log";
  {
    CurrentDirectoryGuard inDir(dir.path());
    EXPECT_FALSE(log.Open("Vendol v1.1", name));
  }
  EXPECT_EQ(log.Io().TakeCause().operation, "getcwd");
  EXPECT_FALSE(stdfs::exists("/" + name));
  EXPECT_TRUE(stdfs::is_empty(dir.path()));
}

TEST_F(ActivityLogFaultTest, UnwritableStartLineFailsTheOpening) {
  fs.AddFault({FsOp::Write, "", 0, -1});
  EXPECT_FALSE(log.Open("Vendol v1.1", dir.Path("pack.log")));
  // A log whose start line could not be written must not be left open.
  EXPECT_FALSE(log.IsOpen());
}

TEST_F(ActivityLogFaultTest, LostLinesDoNotStopTheRun) {
  const std::string path = dir.Path("pack.log");
  ASSERT_TRUE(log.Open("Vendol v1.1", path));
  // Added after the opening, so the start record is on disk and both the line and the end line are
  // lost.
  fs.AddFault({FsOp::Write, "", 0, -1});
  log.WriteLine("lost");
  log.Close();
  EXPECT_FALSE(log.IsOpen());
  EXPECT_EQ(ReadFile(path), kCurrentRecord);
}

// A disk that fills up in the middle of a write has taken a part of the text
// before it refuses the rest. The log never keeps such a part: it holds its old
// text and whole lines only, so the size limit still finds every record.
class FullDiskTest : public ActivityLogFaultTest, public ::testing::WithParamInterface<size_t> {
 protected:
  const std::string oldText = "old record\r\n";
  // Lets `skip` writes through; each later one stores as many bytes as the test's parameter before
  // it fails.
  void FillTheDiskFrom(long skip) {
    fs.AddFault({.op = FsOp::Write, .skip = skip, .times = -1, .partialWriteBytes = GetParam()});
  }
};

TEST_P(FullDiskTest, AnOpeningThatDoesNotFitLeavesTheOldLog) {
  const std::string path = dir.Path("pack.log");
  WriteFile(path, oldText);
  FillTheDiskFrom(0);
  EXPECT_FALSE(log.Open("Vendol v1.1", path));
  // Any part of the start record that reached the disk has to be taken off again.
  EXPECT_EQ(ReadFile(path), oldText);
}

TEST_P(FullDiskTest, LinesThatDoNotFitAreLostWholeAndLaterOnesStillComeWhole) {
  const std::string path = dir.Path("pack.log");
  WriteFile(path, oldText);
  ASSERT_TRUE(log.Open("Vendol v1.1", path));
  FillTheDiskFrom(0);
  log.WriteLine("Base #0:  \"General\"");
  log.Close();
  // Neither the line nor the end line may leave a fragment behind.
  EXPECT_EQ(ReadFile(path), oldText + kCurrentRecord);

  fs.ClearFaults();  // room again: the next run's record follows whole
  ASSERT_TRUE(log.Open("Vendol v1.1", path));
  log.WriteLine("kept");
  clock.Set(kRunEnd);
  log.Close();
  // The clock still stood at the start time for the second opening, so both start records are
  // identical; the first has no end line because the full disk refused it.
  EXPECT_EQ(ReadFile(path), oldText + kCurrentRecord + kCurrentRecord + " kept\r\n" + kEndLine);
}

// Within the separator, past it into the start line, and all but the last byte.
INSTANTIATE_TEST_SUITE_P(PartWritten, FullDiskTest, ::testing::Values(size_t{1}, size_t{40}, size_t{100}, size_t{1000}));

}  // namespace
}  // namespace vendol
