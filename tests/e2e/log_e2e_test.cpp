// The activity log as the real binary writes it: new and appended logs, the run
// summary of each outcome, the size reduction, and the start-up failures of the log.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"

namespace vendol {
namespace {

using fixture::Msg;
using fixture::MakeBase;
using fixture::Base;
using fixture::Bbs;
using fixture::kDeleted;
using fixture::kProtected;
using fixture::Message;
using fixture::ReadFile;
using fixture::TempDir;

const std::string kSeparator(79, '-');
// What a run writes to the log before anything else: the separator and the start
// line, whose date and time fields have fixed widths.
constexpr size_t kRunOpeningBytes = 81 + 60;

std::string Line(const std::string& text) { return text + "\r\n"; }



// The log's lines, split at CR LF. Fails when a CR or LF stands anywhere else or
// the last line has no CR LF.
::testing::AssertionResult SplitCrLf(const std::string& bytes, std::vector<std::string>* lines) {
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) return ::testing::AssertionFailure() << "no CR LF after byte " << start;
    const std::string line = bytes.substr(start, end - start);
    if (line.find_first_of("\r\n") != std::string::npos) {
      return ::testing::AssertionFailure() << "a lone CR or LF in line: " << line;
    }
    lines->push_back(line);
    start = end + 2;
  }
  return ::testing::AssertionSuccess();
}

// Replaces what depends on the moment of the run: the date and time of the start
// and end lines and the minutes a base took. The fields keep their formats.
std::string Masked(const std::string& line) {
  static const std::string day =
      "(Sun|Mon|Tue|Wed|Thu|Fri|Sat), (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) (0[1-9]|[12][0-9]|3[01])";
  static const std::string time = "(0[0-9]|1[0-2]):[0-5][0-9] (AM|PM)";
  static const std::regex start("^Initializing (.+) on " + day + ", [0-9]{4}, at " + time + "$");
  static const std::regex end("^(.+) ended on " + day + " [0-9]{4} at " + time + "$");
  static const std::regex took("^  Took [0-9]+:[0-5][0-9] minutes\\.$");
  std::smatch match;
  if (std::regex_match(line, match, start)) return "Initializing " + match[1].str() + " on <when>";
  if (std::regex_match(line, match, end)) return match[1].str() + " ended on <when>";
  if (std::regex_match(line, took)) return "  Took <m:ss> minutes.";
  return line;
}

std::vector<std::string> MaskedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  EXPECT_TRUE(SplitCrLf(bytes, &lines));
  for (std::string& line : lines) line = Masked(line);
  return lines;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> kRecordOpening = {kSeparator, "Initializing Vendol v1.1 on <when>"};
const std::string kRecordEnd = "Vendol v1.1 ended on <when>";

// An earlier run's record of exactly `bytes` bytes (at least 300); `day` tells the
// records apart.
std::string OldRecord(int day, size_t bytes) {
  const std::string date = std::string("Mon, Jan ") + (day < 10 ? "0" : "") + std::to_string(day);
  std::string record = Line(kSeparator) + Line("Initializing Vendol v1.1 on " + date + ", 2024, at 10:00 AM");
  const std::string end = Line("Vendol v1.1 ended on " + date + " 2024 at 10:01 AM");
  // A last head line fills the record to its size: ' Base #9:  "', the name, '"', CR LF.
  const size_t fixedPart = 12 + 1 + 2;
  for (int base = 0;; ++base) {
    const std::string block = Line(" Base #" + std::to_string(base) + ":  \"Old base\"") +
                              Line("  Removed 12 messages.") + Line("  40 messages written to disk.") +
                              Line("  Took 0:02 minutes.") + Line(" ");
    if (record.size() + block.size() + fixedPart + 1 + end.size() > bytes) break;
    record += block;
  }
  const size_t room = bytes - record.size() - end.size();
  EXPECT_GT(room, fixedPart);
  record += Line(" Base #9:  \"" + std::string(room - fixedPart, 'z') + "\"");
  return record + end;
}

class LogE2eTest : public ::testing::Test {
 protected:
  // Writes one base, "General Chat", that a run packs from 5 messages to 3.
  void WriteSimpleBbs() {
    Bbs bbs;
    bbs.bases.push_back(SimpleBase());
    fixture::WriteBbs(dir.path(), bbs);
  }
  static Base SimpleBase() {
    return MakeBase("^1General ^3Chat", "GENERAL",
                    {Msg("one", kDeleted), Msg("two"), Msg("three"), Msg("four", kDeleted), Msg("five")});
  }
  // Writes one base, "Quiet", with nothing to remove.
  void WriteQuietBbs() {
    Bbs bbs;
    bbs.bases.push_back(MakeBase("Quiet", "QUIET", {Msg("a"), Msg("b")}));
    fixture::WriteBbs(dir.path(), bbs);
  }
  std::string Root() const { return std::filesystem::canonical(dir.path()).string(); }
  std::string LogBytes(const std::string& name = "vendol.log") const { return ReadFile(dir.Path(name)); }

  TempDir dir;
};

const std::vector<std::string> kQuietBlock = {" Base #0:  \"Quiet\"", "  Message base is already packed.", " "};

TEST_F(LogE2eTest, NewLogHoldsOneRunRecordInTheLogLayout) {
  WriteSimpleBbs();
  ASSERT_FALSE(fixture::FileExists(dir.Path("vendol.log")));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "/L:vendol.log"});
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const std::string log = LogBytes();
  ASSERT_EQ(log.compare(0, kSeparator.size() + 2, Line(kSeparator)), 0) << log;  // the separator comes first
  const std::vector<std::string> expected = {kSeparator,
                                             "Initializing Vendol v1.1 on <when>",
                                             " Base #0:  \"General Chat\"",
                                             "  Removed 2 messages.",
                                             "  3 messages written to disk.",
                                             "  Took <m:ss> minutes.",
                                             " ",
                                             "Vendol v1.1 ended on <when>"};
  EXPECT_EQ(MaskedLines(log), expected) << log;
}

struct AppendCase {
  const char* what;
  std::string oldLog;
  std::string keptText;  // what of the old log stands before the new record
};

TEST_F(LogE2eTest, NewRecordFollowsTheLastByteOfTheOldTextOrReplacesItsEndMark) {
  WriteQuietBbs();
  const std::string longLine = "a\x1A" + std::string(200, 'b') + "\r\n";
  const std::vector<AppendCase> cases = {
      {"last line without CR LF", Line(" old line") + " unfinished", Line(" old line") + " unfinished"},
      {"complete last line", Line(" old line"), Line(" old line")},
      {"end mark", Line(" old line") + "\x1A", Line(" old line")},
      {"end mark with stale bytes after it", Line(" old line") + "\x1A\x1A stale text", Line(" old line")},
      {"byte 26 before the last 128 bytes stays", longLine, longLine},
  };
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    fixture::WriteFile(dir.Path("vendol.log"), c.oldLog);
    const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "/L:vendol.log"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string log = LogBytes();
    ASSERT_EQ(log.compare(0, c.keptText.size(), c.keptText), 0) << log;
    const std::string added = log.substr(c.keptText.size());
    // The separator starts right after the old text, on the old last line if it had no CR LF.
    EXPECT_EQ(added.compare(0, kSeparator.size() + 2, Line(kSeparator)), 0) << added;
    EXPECT_EQ(MaskedLines(added), Concat(Concat(kRecordOpening, kQuietBlock), {kRecordEnd})) << added;
  }
}

TEST_F(LogE2eTest, LogPathThatIsADirectoryEndsWithFour) {
  WriteSimpleBbs();
  const std::string mix = ReadFile(dir.Path("MSGS/GENERAL.MIX"));
  ASSERT_EQ(::mkdir(dir.Path("LOGS").c_str(), 0755), 0);
  // The name is matched without regard to case, so the message names the directory as it is on disk.
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "/L:logs"});
  EXPECT_EQ(run.exitCode, 4);
  const std::string title = "Vendol v1.1" + std::string(69, ' ');
  EXPECT_EQ(run.output, "\n" + title + "\n\n" + "\nError opening log file " + Root() +
                            "/LOGS.  Program aborted!\n\n" + "\nExiting with errorlevel 4.\n\n");
  EXPECT_EQ(run.errors, "vendol: " + Root() + "/LOGS: open: a directory, not a file\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path("LOGS")));
  EXPECT_EQ(ReadFile(dir.Path("MSGS/GENERAL.MIX")), mix);  // no base was begun
}

// One run without /A meets every outcome that does not need a repair.
TEST_F(LogE2eTest, SummaryListsEachOutcomeOfARunInItsLayout) {
  Bbs bbs;
  bbs.bases.push_back(MakeBase("Packed", "PACKED", {Msg("a", kDeleted), Msg("b"), Msg("c", kDeleted)}));
  bbs.bases.push_back(MakeBase("Quiet", "QUIET", {Msg("a"), Msg("b")}));
  Base gone = MakeBase("Gone", "GONE", {Msg("a")});
  gone.writeFiles = false;
  bbs.bases.push_back(gone);
  bbs.bases.push_back(MakeBase("Huge", "HUGE", {Msg("a")}));
  Base broken = MakeBase("Broken", "BROKEN", {Msg("a", kDeleted), Msg("b"), Msg("c")});
  broken.messages[2].headerPos = 900000;  // beyond the end of the message file
  bbs.bases.push_back(broken);
  bbs.bases.push_back(MakeBase("Unselected", "UNSEL", {Msg("a", kDeleted)}));
  fixture::WriteBbs(dir.path(), bbs);
  // One record more than 16-bit positions can number; the file is sparse.
  ASSERT_EQ(::truncate(dir.Path("MSGS/HUGE.MIX").c_str(), 65536 * 25), 0);

  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0-4", "/L:vendol.log"});
  EXPECT_EQ(run.exitCode, 7) << run.output;  // the first recorded cause: the missing files
  const std::vector<std::string> bases = {
      " Base #0:  \"Packed\"", "  Removed 2 messages.", "  1 message written to disk.", "  Took <m:ss> minutes.", " ",
      " Base #1:  \"Quiet\"", "  Message base is already packed.", " ",
      " Base #2:  \"Gone\"", "  Error:  Message base files not found.", " ",
      " Base #3:  \"Huge\"", "  Error:  Index file is damaged.", " ",
      " Base #4:  \"Broken\"", "  Error:  Message file is damaged.", "  Removed 1 message.", " ",
  };
  const std::string log = LogBytes();
  EXPECT_EQ(MaskedLines(log), Concat(Concat(kRecordOpening, bases), {kRecordEnd})) << log;
}

// With /A a failing writer is followed by the repair and a second attempt.
TEST_F(LogE2eTest, SummaryOfRetriedBasesShowsTheFirstErrorAndTheOutcomeOfTheRetry) {
  Bbs bbs;
  Base mended = MakeBase("Mended", "MENDED", {Msg("a", kDeleted), Msg("b"), Msg("c"), Msg("d")});
  mended.messages[2].headerPos = 900000;  // the repair marks it, the retry drops it
  bbs.bases.push_back(mended);
  Base stubborn = MakeBase("Stubborn", "STUBBORN", {Msg("a", kDeleted), Msg("b", kProtected)});
  stubborn.messages[1].headerPos = 900000;  // protected: the repair leaves it, the retry fails again
  bbs.bases.push_back(stubborn);
  fixture::WriteBbs(dir.path(), bbs);

  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"=", "/A", "/L:vendol.log"});
  EXPECT_EQ(run.exitCode, 10) << run.output;
  const std::vector<std::string> bases = {
      " Base #0:  \"Mended\"",
      "  Error:  Message file is damaged.",
      "  Marked 1 bad message.",
      "  Removed 2 messages.",
      "  2 messages written to disk.",
      "  Took <m:ss> minutes.",
      " ",
      " Base #1:  \"Stubborn\"",
      "  Error:  Message file is damaged.",
      "  Second error:  Message file is damaged.",
      "  Aborted processing of this message base.",
      " ",
  };
  const std::string log = LogBytes();
  EXPECT_EQ(MaskedLines(log), Concat(Concat(kRecordOpening, bases), {kRecordEnd})) << log;
}

TEST_F(LogE2eTest, UnreadableBoardsFileIsLoggedAsAnAbortOfTheRun) {
  fixture::WriteFile(dir.Path("STATUS.DAT"), fixture::StatusRecordBytes(dir.Path("nowhere/"), dir.Path("x/")));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"=", "/L:vendol.log"});
  EXPECT_EQ(run.exitCode, 5) << run.output;
  const std::string log = LogBytes();
  EXPECT_EQ(MaskedLines(log),
            Concat(kRecordOpening, {" Error reading BOARDS.DAT!  Program aborted.", " ", kRecordEnd}))
      << log;
}

class LogReductionE2eTest : public LogE2eTest {
 protected:
  void SetUp() override {
    WriteQuietBbs();
    ASSERT_EQ(::mkdir(dir.Path("LOGS").c_str(), 0755), 0);
  }
  e2e::RunOutput RunWithLimit(const std::string& size) {
    return e2e::RunVendol(dir.path(), {"0", "/L:LOGS/vendol.log", "/S:" + size});
  }
  std::string Log() const { return LogBytes("LOGS/vendol.log"); }
  void ExpectNoCopyLeft() const {
    EXPECT_FALSE(fixture::FileExists(dir.Path("LOGS/LOGSIZE.$$$")));
    EXPECT_FALSE(fixture::FileExists(dir.Path("LOGSIZE.$$$")));
  }
};

// Nine old records; with this run's opening lines the log measures 9000 bytes.
TEST_F(LogReductionE2eTest, ReducesANineThousandByteLogToWholeRecords) {
  std::vector<std::string> records = {OldRecord(1, 1019)};
  for (int day = 2; day <= 9; ++day) records.push_back(OldRecord(day, 980));
  std::string old;
  for (const std::string& record : records) old += record;
  ASSERT_EQ(old.size() + kRunOpeningBytes, 9000u);
  fixture::WriteFile(dir.Path("LOGS/vendol.log"), old);

  const e2e::RunOutput run = RunWithLimit("4");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("\nProcessing log file. . .\n"), std::string::npos) << run.output;

  // At least 9000 - 4096 + 500 = 5404 bytes of lines are passed: that ends inside the
  // sixth record (bytes 4939..5918), so the log goes on from the seventh.
  const std::string kept = records[6] + records[7] + records[8];
  const std::string log = Log();
  ASSERT_EQ(log.compare(0, kept.size(), kept), 0) << log;
  // The new size is computed: 3081 bytes kept (with this run's opening lines),
  // plus 4 and 4 for the digits of both sizes, 11 for the title, and 164.
  const std::vector<std::string> rest = {" Shrank log from 9000 bytes to 3264 bytes."};
  EXPECT_EQ(MaskedLines(log.substr(kept.size())),
            Concat(Concat(Concat(kRecordOpening, rest), kQuietBlock), {kRecordEnd}));
  ExpectNoCopyLeft();
}

TEST_F(LogReductionE2eTest, LogNoLargerThanTheLimitIsOnlyAppendedTo) {
  // 4096 bytes exactly once this run's opening lines are in.
  const std::string old = OldRecord(1, 4096 - kRunOpeningBytes);
  fixture::WriteFile(dir.Path("LOGS/vendol.log"), old);
  const e2e::RunOutput run = RunWithLimit("4");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  const std::string log = Log();
  ASSERT_EQ(log.compare(0, old.size(), old), 0) << log;
  EXPECT_EQ(MaskedLines(log.substr(old.size())), Concat(Concat(kRecordOpening, kQuietBlock), {kRecordEnd}));
  ExpectNoCopyLeft();
}

// The old text has no separator and its last line no CR LF, so this run's separator
// is not a line of its own either: no record is found to keep.
TEST_F(LogReductionE2eTest, ReductionThatKeepsNothingStartsTheLogWithAFreshRecord) {
  std::string old;
  while (old.size() + 26 < 9000 - kRunOpeningBytes) old += Line(" Base #0:  \"Old base\"");
  old += std::string(9000 - kRunOpeningBytes - old.size(), 'x');
  fixture::WriteFile(dir.Path("LOGS/vendol.log"), old);

  const e2e::RunOutput run = RunWithLimit("4");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // Nothing kept: 0 + 4 digits + 1 digit + 11 for the title + 164.
  const std::vector<std::string> rest = {" Shrank log from 9000 bytes to 180 bytes."};
  const std::string log = Log();
  EXPECT_EQ(MaskedLines(log), Concat(Concat(Concat(kRecordOpening, rest), kQuietBlock), {kRecordEnd})) << log;
  ExpectNoCopyLeft();
}

// A directory in the way of the copy makes the reduction fail, whoever runs it.
TEST_F(LogReductionE2eTest, FailedReductionEndsWithThirteenAndKeepsTheLog) {
  const std::string old = OldRecord(1, 5000);
  fixture::WriteFile(dir.Path("LOGS/vendol.log"), old);
  ASSERT_EQ(::mkdir(dir.Path("LOGS/LOGSIZE.$$$").c_str(), 0755), 0);
  const std::string mix = ReadFile(dir.Path("MSGS/QUIET.MIX"));

  const e2e::RunOutput run = RunWithLimit("4");
  EXPECT_EQ(run.exitCode, 13);
  const std::string title = "Vendol v1.1" + std::string(69, ' ');
  EXPECT_EQ(run.output, "\n" + title + "\n\n" + "Processing log file. . .\n" +
                            "\nError reducing log file size.  Program aborted!\n\n" +
                            "\nExiting with errorlevel 13.\n\n");
  // The old text is all there, followed by the opening lines of this run's record.
  const std::string log = Log();
  ASSERT_EQ(log.compare(0, old.size(), old), 0) << log;
  EXPECT_EQ(MaskedLines(log.substr(old.size())), kRecordOpening);
  EXPECT_TRUE(std::filesystem::is_directory(dir.Path("LOGS/LOGSIZE.$$$")));
  EXPECT_EQ(ReadFile(dir.Path("MSGS/QUIET.MIX")), mix);
}

// A log on a disk that fills up: a file-size limit a few bytes past the old log
// makes the kernel take a part of the run's text and refuse the rest, as a full
// disk does. The log keeps its old text and whole lines only. The first two lines
// belong to opening the log, so when they do not fit the run ends with exit code
// 4 and touches no base; lines after them that do not fit are lost and the base is
// packed all the same.
struct FullDiskCase {
  const char* what;
  size_t roomPastOldLog;
  int exitCode;
  size_t keptOfTheRecord;  // bytes of this run's record that the log keeps
};

TEST_F(LogE2eTest, ALogOnAFullDiskKeepsWholeLinesOnly) {
  const std::vector<FullDiskCase> cases = {
      {"room for a part of the separator", 10, 4, 0},
      {"room for the opening and a part of the summary", kRunOpeningBytes + 10, 0, kRunOpeningBytes},
  };
  for (const FullDiskCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteSimpleBbs();
    const std::string oldLog = OldRecord(1, 20000);
    fixture::WriteFile(dir.Path("vendol.log"), oldLog);
    const std::string mix = ReadFile(dir.Path("MSGS/GENERAL.MIX"));
    const rlim_t limit = oldLog.size() + c.roomPastOldLog;
    e2e::StartedRun started = e2e::StartVendol(dir.path(), {"0", "/L:vendol.log", "/S:64"}, [limit] {
      const rlimit fileSize{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &fileSize);
    });
    const e2e::RunOutput run = e2e::FinishVendol(started);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output << run.errors;
    const std::string log = LogBytes();
    ASSERT_EQ(log.size(), oldLog.size() + c.keptOfTheRecord) << log.substr(oldLog.size());
    EXPECT_EQ(log.substr(0, oldLog.size()), oldLog);
    EXPECT_EQ(MaskedLines(log.substr(oldLog.size())),
              c.keptOfTheRecord == 0 ? std::vector<std::string>{} : kRecordOpening);
    if (c.exitCode == 0) {
      EXPECT_EQ(ReadFile(dir.Path("MSGS/GENERAL.MIX")), fixture::ExpectedPack(SimpleBase()).index);
    } else {
      EXPECT_EQ(ReadFile(dir.Path("MSGS/GENERAL.MIX")), mix);
    }
  }
}

}  // namespace
}  // namespace vendol
