/*
 * Checks how command line arguments become a run's settings: help and version requests, switches,
 * long options, the log path and the selected message bases. Parse and Select each run the code
 * under test with a fresh console and gather what it set and printed into one value, so a table
 * row states its whole outcome and no row sees another's state. Printed text counts as much as the
 * result, so quiet cases expect no lines at all. The relative and DOS log path tests also depend
 * on the process's current directory and environment, which their fixture resets afterwards.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "fixture/capturing_console.h"
#include "fixture/faulty_file_system.h"
#include "platform/files/posix_file_system.h"
#include "run/console_lines.h"

namespace vendol {
namespace {

using Args = std::vector<std::string>;
using Lines = std::vector<std::string>;
using testing_support::SplitLines;

// Arguments that are empty or hold only spaces count as no arguments. A question mark asks for
// help even in the middle of a log path.
TEST(HelpRequestedTest, EmptyLineOrQuestionMarkAnywhere) {
  EXPECT_TRUE(HelpRequested({}));
  EXPECT_TRUE(HelpRequested({"  ", ""}));
  EXPECT_TRUE(HelpRequested({"5", "?"}));
  EXPECT_TRUE(HelpRequested({"/L:c:\\logs\\pack?.log"}));
  EXPECT_TRUE(HelpRequested({"/?"}));
  EXPECT_FALSE(HelpRequested({"5"}));
  EXPECT_FALSE(HelpRequested({"=", "/F", "/L:/var/log/pack.log"}));
}

struct UnixWordCase {
  Args args;
  bool help;
  bool version;
};

class UnixWordTest : public testing::TestWithParam<UnixWordCase> {};

// The Unix words count only as whole arguments; "?" still wins over --version.
TEST_P(UnixWordTest, AsksForHelpOrVersion) {
  EXPECT_EQ(HelpRequested(GetParam().args), GetParam().help);
  EXPECT_EQ(VersionRequested(GetParam().args), GetParam().version);
}

// Case does not matter, and a help word beats --version even when it comes second: {"--version",
// "-h"} gives help and no version. "--helpme" and "/L:-h" merely contain a help word, so they ask
// for nothing.
INSTANTIATE_TEST_SUITE_P(Words, UnixWordTest,
                         testing::Values(UnixWordCase{{"--help"}, true, false}, UnixWordCase{{"-h"}, true, false},
                                         UnixWordCase{{"5", "--HELP"}, true, false},
                                         UnixWordCase{{"-H", "/F"}, true, false},
                                         UnixWordCase{{"--version"}, false, true},
                                         UnixWordCase{{"=", "--Version"}, false, true},
                                         UnixWordCase{{"--version", "?"}, true, false},
                                         UnixWordCase{{"--version", "-h"}, true, false},
                                         UnixWordCase{{"/L:-h"}, false, false},
                                         UnixWordCase{{"/L:--version"}, false, false},
                                         UnixWordCase{{"--helpme"}, false, false},
                                         UnixWordCase{{"-version"}, false, false},
                                         UnixWordCase{{"5"}, false, false}));

TEST(ShowUsageTest, WritesTheHelpText) {
  std::string sink;
  auto console = MakeCapturingConsole(&sink);
  ShowUsage(*console);
  const Lines lines = SplitLines(sink);
  // SplitLines adds no entry after the final newline, so the empty entry 19 is a real blank line
  // that closes the text.
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines[0], "This program will pack Kestrada 2.7 message bases.");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "VENDOL #|= [/F] [/A] [/T] [/L:filespec] [/S:size]");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[8], "/F  Forces Vendol to check each message base for bad messages before packing it");
  EXPECT_EQ(lines[15], "    without /F or /A.  WARNING:  Use this switch with caution!");
  EXPECT_EQ(lines[18], "/S: Maximum size of the log file, in kilobytes.  Valid values are 1 - 255.");
  EXPECT_EQ(lines[19], "");
}

struct Parsed {
  RunOptions options;
  ExitCode exitCode = ExitCode::Ok;
  Lines lines;
};

// Runs ParseOptions on default options and returns them with the exit code and the printed lines.
// The code comes from results, where ParseOptions records a bad switch. A test passes its own fs
// to make a file system call fail. The sink is declared before the console that writes to it, so
// it is destroyed after it.
Parsed Parse(const Args& args, FileSystem& fs = DefaultFileSystem()) {
  Parsed parsed;
  RunResults results;
  std::string sink;
  auto console = MakeCapturingConsole(&sink);
  ParseOptions(fs, args, parsed.options, results, *console);
  parsed.exitCode = results.Code();
  parsed.lines = SplitLines(sink);
  return parsed;
}

TEST(ParseOptionsTest, SwitchesAndTheirRules) {
  // /T has an effect only beside /F or /A, and /A overrides /F, so {"5", "/A", "/F"} repairs on
  // error but does not check first. Switches are also found inside an argument: "7/F" sets
  // checkFirst, and "/F/A/T" acts like three separate switches.
  const struct {
    Args args;
    bool checkFirst, repairOnError, truncateOnError;
  } cases[] = {
      {{"5"}, false, false, false},
      {{"5", "/T"}, false, false, false},
      {{"5", "/A", "/F"}, false, true, false},
      {{"5", "/F", "/T"}, true, false, true},
      {{"5", "/a", "/t"}, false, true, true},
      {{"7/F"}, true, false, false},
      {{"5", "/FAT"}, true, false, false},  // "/FAT" holds "/F" only
      {{"5", "/F/A/T"}, false, true, true},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.options.checkFirst, c.checkFirst) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.options.repairOnError, c.repairOnError) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.options.truncateOnError, c.truncateOnError) << ::testing::PrintToString(c.args);
    EXPECT_TRUE(parsed.lines.empty());
    EXPECT_EQ(parsed.exitCode, ExitCode::Ok);
  }
}

TEST(ParseOptionsTest, LogSizeReadsUpToThreeCharacters) {
  // The three characters are counted before the number is read, so "/S:1234" gives 123 instead of
  // being too large, and "$FF" just fits as hexadecimal 255. "/S:0" passes without a message and
  // leaves the same 0 as having no switch. A later "/S:300" is not even reported once "/S:7" has
  // been taken.
  const struct {
    Args args;
    uint8_t sizeKB;
  } cases[] = {
      {{"5", "/S:20"}, 20},   {{"5", "/s:20"}, 20},          {{"5", "/S:1234"}, 123},
      {{"5", "/S:0"}, 0},     {{"5", "/S:255"}, 255},        {{"/S:5", "/F"}, 5},
      {{"5", "/S:$FF"}, 255}, {{"/S:7", "5", "/S:300"}, 7},  // the first /S: counts
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.options.logSizeKB, c.sizeKB) << ::testing::PrintToString(c.args);
    EXPECT_TRUE(parsed.lines.empty()) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.exitCode, ExitCode::Ok);
  }
}

TEST(ParseOptionsTest, InvalidLogSizeIsReportedAndRecorded) {
  // 256 is the first value that a uint8_t cannot hold; cut to eight bits, 300 would turn into 44.
  // A size that is missing, negative or no number is refused in the same way, and the size stays
  // 0.
  const Args cases[] = {{"5", "/S:300"}, {"5", "/S:-5"}, {"5", "/S:X"}, {"5", "/S:"}, {"/S:", "5"}, {"/S:256"}};
  for (const Args& args : cases) {
    const Parsed parsed = Parse(args);
    EXPECT_EQ(parsed.options.logSizeKB, 0) << ::testing::PrintToString(args);
    EXPECT_EQ(parsed.lines, (Lines{"", "Invalid log size specified", ""})) << ::testing::PrintToString(args);
    EXPECT_EQ(parsed.exitCode, ExitCode::BadLogSize);
  }
}

// --user=NAME is a long option of its own: the last one names the user, and its
// name is never read as a switch or a base.
TEST(LongOptionTest, UserNamesTheUserAndIsLeftOutOfTheOtherArguments) {
  // The option's name matches in either case, but the user name keeps the case it was typed in. A
  // bare "--user" without "=" names nobody.
  EXPECT_EQ(RequestedUser({"0", "--user=bbs"}), "bbs");
  EXPECT_EQ(RequestedUser({"--USER=first", "--user=Second"}), "Second");
  EXPECT_EQ(RequestedUser({"0", "--user", "--user="}), "");
  EXPECT_EQ(ArgumentsWithoutUser({"0", "--user=/Fred", "/L:x.log"}), (Args{"0", "/L:x.log"}));
  // "/Fred" begins with "/F", and switches are found inside arguments, so the user option has to
  // be taken out before ParseOptions sees the rest.
  EXPECT_FALSE(Parse(ArgumentsWithoutUser({"=", "--user=/Fred"})).options.checkFirst);
}

TEST(LongOptionTest, AnyOtherDoubleDashWordIsUnknown) {
  // An empty result means that each double-dash word is known; otherwise the first unknown one
  // comes back as typed. Only the name is judged, so "--min-gain=x" passes here and its value is
  // left to ReadLongOptions. "--user" is unknown without its "=", and dashes inside an argument do
  // not count.
  EXPECT_EQ(UnknownLongOption({"0", "--help", "--VERSION", "--user=bbs", "-v", "/F"}), "");
  EXPECT_EQ(UnknownLongOption({"0", "--dry-rn", "--also"}), "--dry-rn");
  EXPECT_EQ(UnknownLongOption({"0", "--DRY-RUN", "--min-gain=64", "--min-gain=x"}), "");
  EXPECT_EQ(UnknownLongOption({"--"}), "--");
  EXPECT_EQ(UnknownLongOption({"--user"}), "--user");
  EXPECT_EQ(UnknownLongOption({"/L:--x.log", "x--y"}), "");
}

TEST(ParseOptionsTest, NoLogWithoutTheSwitch) { EXPECT_EQ(Parse({"=", "/F"}).options.logPath, ""); }

// The switch tests stop at the log argument's "/L:": nothing in a host path may
// switch anything on, and the path keeps its case.
TEST(ParseOptionsTest, LogPathNeitherSwitchesNorChangesCase) {
  // "/srv/Tmp/S:9/Avail/Fx.log" holds /T, /S:9, /A and /F, yet sets none of them. Only the log
  // argument itself is shielded: a "/T" after it still counts. The first /L: wins, and "." and
  // ".." are folded away, so "/var/log/../log/./Pack.LOG" becomes "/var/log/Pack.LOG".
  const struct {
    Args args;
    std::string logPath;
    bool checkFirst, repairOnError, truncateOnError;
    uint8_t sizeKB;
  } cases[] = {
      {{"5", "/L:/home/alice/pack.log"}, "/home/alice/pack.log", false, false, false, 0},
      {{"5", "/L:/srv/Files/x.log"}, "/srv/Files/x.log", false, false, false, 0},
      {{"5", "/l:/srv/Tmp/S:9/Avail/Fx.log"}, "/srv/Tmp/S:9/Avail/Fx.log", false, false, false, 0},
      {{"5", "/F", "/L:/srv/Apps/Tools.log", "/T"}, "/srv/Apps/Tools.log", true, false, true, 0},
      {{"/L:/srv/first.log", "/L:/srv/second.log", "/S:9"}, "/srv/first.log", false, false, false, 9},
      {{"/L:/var/log/../log/./Pack.LOG"}, "/var/log/Pack.LOG", false, false, false, 0},
  };
  for (const auto& c : cases) {
    const Parsed parsed = Parse(c.args);
    EXPECT_EQ(parsed.options.logPath, c.logPath) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.options.checkFirst, c.checkFirst) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.options.repairOnError, c.repairOnError) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.options.truncateOnError, c.truncateOnError) << ::testing::PrintToString(c.args);
    EXPECT_EQ(parsed.options.logSizeKB, c.sizeKB) << ::testing::PrintToString(c.args);
    EXPECT_TRUE(parsed.lines.empty()) << ::testing::PrintToString(c.args);
  }
}

// Taken from the root instead, the path would name another file.
TEST(ParseOptionsTest, LogPathStaysAsTypedWithoutTheCurrentDirectory) {
  fixture::FaultyFileSystem fs;
  // With no current directory to start from, even the ".." is left unfolded.
  fs.AddFault({fixture::FsOp::CurrentDirectory, "", 0, -1});
  EXPECT_EQ(Parse({"=", "/L:logs/../Pack.log"}, fs).options.logPath, "logs/../Pack.log");
}

// Runs each test inside the "bbs" directory of a temporary tree. The current directory belongs to
// the whole process, so it is saved before the change and restored in TearDown, while dir still
// exists; otherwise later tests would start in this tree.
class LogPathDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = std::filesystem::current_path();
    std::filesystem::create_directories(dir.Path("bbs"));
    std::filesystem::current_path(dir.Path("bbs"));
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    ::unsetenv("VENDOL_DRIVE_C");
  }
  fixture::TempDir dir;

 private:
  std::filesystem::path saved_;
};

TEST_F(LogPathDirectoryTest, RelativeLogPathIsTakenFromTheCurrentDirectory) {
  // The path is worked out as text: no "Logs" directory is ever created here, and its case is
  // kept.
  EXPECT_EQ(Parse({"=", "/L:pack.log"}).options.logPath, dir.Path("bbs/pack.log"));
  EXPECT_EQ(Parse({"=", "/l:Logs/Pack.Log"}).options.logPath, dir.Path("bbs/Logs/Pack.Log"));
}

TEST_F(LogPathDirectoryTest, DosLogPathMapsItsDrive) {
  ::setenv("VENDOL_DRIVE_C", dir.path().c_str(), 1);
  // The variable maps drive C: to the temporary directory. "BBS" comes back as the existing
  // directory "bbs", while "Pack.Log", which does not exist, keeps its typed case.
  EXPECT_EQ(Parse({"=", "/L:C:\\BBS\\Pack.Log"}).options.logPath, dir.Path("bbs/Pack.Log"));
}

struct Selected {
  BaseSelection selection;
  Lines lines;
};

// Runs SelectBases on an empty selection. Bases are numbered from 0, so a baseCount of 10 allows 0
// to 9.
Selected Select(const Args& args, int32_t baseCount) {
  Selected selected;
  std::string sink;
  auto console = MakeCapturingConsole(&sink);
  SelectBases(args, baseCount, selected.selection, *console);
  selected.lines = SplitLines(sink);
  return selected;
}

// Both ends are included: Bases(1, 4) holds four bases.
BaseSelection Bases(int lo, int hi) {
  BaseSelection bases;
  for (int n = lo; n <= hi; ++n) bases.set(static_cast<size_t>(n));
  return bases;
}

TEST(SelectBasesTest, NumbersRangesAndAllBases) {
  const std::string kOnly9 = "There are only 9 message bases on this BBS.";
  const std::string kInvalid = "Invalid command line parameter:  ";
  // A range that runs past the last base is cut and reported, so "5-20" of 10 selects 5 to 9, but
  // a single number past it selects nothing and is reported twice. Base 255 is the highest that
  // can be selected: "300" is invalid even among 500 bases, and so is "=", which would need them
  // all. A bad argument does not stop later ones, as "0-255" after "=" shows. Overlaps merge, and
  // an argument with a switch, such as "7/F", selects nothing.
  const struct {
    Args args;
    int32_t baseCount;
    BaseSelection selection;
    Lines lines;
  } cases[] = {
      {{"="}, 10, Bases(0, 9), {}},
      {{"5-20"}, 10, Bases(5, 9), {kOnly9}},
      {{"10"}, 10, {}, {kOnly9, kInvalid + "10"}},
      {{"3-1"}, 10, {}, {kInvalid + "3-1"}},
      {{"abc"}, 10, {}, {kInvalid + "ABC"}},
      {{"1", "3-4", "2-3", "4"}, 10, Bases(1, 4), {}},
      {{"0-256"}, 10, {}, {kInvalid + "0-256"}},
      {{"-5"}, 10, {}, {kInvalid + "-5"}},
      {{"7/F", "/l:x.log", "/s:20", "/t", "/A"}, 10, {}, {}},
      {{"$ffffffff"}, 10, {}, {kInvalid + "$ffffffff"}},
      {{"300"}, 500, {}, {kInvalid + "300"}},
      {{"$A"}, 500, Bases(10, 10), {}},
      {{"$1ff"}, 500, {}, {"There are only 499 message bases on this BBS.", kInvalid + "$1ff"}},
      {{"="}, 500, {}, {kInvalid + "="}},
      {{"=", "0-255"}, 300, Bases(0, 255), {kInvalid + "="}},
      {{"="}, 0, {}, {kInvalid + "="}},
      {{"5"}, 0, {}, {"There are only -1 message bases on this BBS.", kInvalid + "5"}},
      {{"0"}, 1, Bases(0, 0), {}},
  };
  for (const auto& c : cases) {
    const Selected selected = Select(c.args, c.baseCount);
    EXPECT_EQ(selected.selection, c.selection) << ::testing::PrintToString(c.args) << " of " << c.baseCount;
    EXPECT_EQ(selected.lines, c.lines) << ::testing::PrintToString(c.args) << " of " << c.baseCount;
  }
}

}  // namespace
}  // namespace vendol
