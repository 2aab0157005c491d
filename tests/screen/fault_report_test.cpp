// An unexpected fault ends the program through the bug report: the report's lines,
// one line naming the fault and where it happened, and the fault's number as the
// exit code; a fatal signal ends it by that signal, so the shell still reads 128 + N.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <exception>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/process/fault_trap.h"
#include "screen/first_and_last_lines.h"

namespace vendol {
namespace {

using ::testing::ExitedWithCode;
using ::testing::KilledBySignal;

// What the operator reads before the fault line; the title row fills its row, so
// the line break after it leaves an empty row.
const std::vector<std::string> kReportLines = {
    "Vendol v1.1" + std::string(69, ' '),
    "",
    "You have encountered a bug in the program.  Please make a compressed archive",
    "containing your BOARDS.DAT and the message base for which the error occured.",
    "Be sure to include both the .BRD and the .MIX files.",
    "",
    "Write down the command line parameters and this information down and contact",
    "the author as soon as possible:",
    "",
};

// The report goes to standard output and, as that is no terminal here, a copy to
// standard error, which is what a death test matches; standard output itself is
// thrown away, so the copy alone is checked. A signal death leaves no core file
// in the build folder.
void InstallTrapsWhile(const char* place) {
  const rlimit noCore{0, 0};
  ::setrlimit(RLIMIT_CORE, &noCore);
  std::fflush(stdout);
  const int nowhere = ::open("/dev/null", O_WRONLY);
  ::dup2(nowhere, STDOUT_FILENO);
  InstallFaultTraps();
  SetBugReport(BugReportText());
  SetFaultPlace(place);
}

[[noreturn]] void Throw(bool outOfMemory) {
  if (outOfMemory) throw std::bad_alloc();
  throw std::runtime_error("nobody catches this");
}

// A death test catches what its statement throws; leaving through a noexcept
// function is what leaving main with an exception does: std::terminate.
void ThrowUnhandled(bool outOfMemory) noexcept { Throw(outOfMemory); }

// The operator's line after the report: the fault, where, and what to do.
std::string OperatorLineStart(int number, const std::string& place) {
  return "vendol: the run ended on fault " + std::to_string(number) + " while " + place + ": ";
}

// True when the text is the report's lines, then exactly one line that starts
// with the fault's number and ends with the place, then the operator's line.
::testing::AssertionResult IsReport(const std::string& text, int number, const std::string& place) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (text.empty() || text.back() != '\n') return ::testing::AssertionFailure() << "no line break at the end";
  if (lines.size() != kReportLines.size() + 2) {
    return ::testing::AssertionFailure() << lines.size() << " lines instead of " << kReportLines.size() + 2;
  }
  for (size_t i = 0; i < kReportLines.size(); ++i) {
    if (lines[i] != kReportLines[i]) return ::testing::AssertionFailure() << "line " << i + 1 << ": " << lines[i];
  }
  const std::string& fault = lines[lines.size() - 2];
  const std::string head = "Fault " + std::to_string(number) + ": ";
  const std::string tail = " while " + place + ".";
  if (fault.rfind(head, 0) != 0 || fault.size() < head.size() + tail.size() ||
      fault.compare(fault.size() - tail.size(), tail.size(), tail) != 0) {
    return ::testing::AssertionFailure() << "fault line: " << fault;
  }
  if (lines.back().rfind(OperatorLineStart(number, place), 0) != 0) {
    return ::testing::AssertionFailure() << "operator's line: " << lines.back();
  }
  return ::testing::AssertionSuccess();
}

MATCHER_P2(IsFaultReport, number, place, "") { return IsReport(arg, number, place); }

class FaultReportTest : public ::testing::Test {
 protected:
  // The child starts afresh from exec, so no thread of the test runner is copied
  // into it half-way.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FaultReportTest, SegmentationFaultEndsByItsSignalAfterTheReport) {
  EXPECT_EXIT(
      {
        InstallTrapsWhile("writing a packed message base");
        std::raise(SIGSEGV);
      },
      KilledBySignal(SIGSEGV), IsFaultReport(139, "writing a packed message base"));
}

TEST_F(FaultReportTest, AbortEndsByItsSignalAfterTheReport) {
  EXPECT_EXIT(
      {
        InstallTrapsWhile("reading the BBS configuration");
        std::abort();
      },
      KilledBySignal(SIGABRT), IsFaultReport(134, "reading the BBS configuration"));
}

TEST_F(FaultReportTest, UnhandledExceptionEndsWith103) {
  EXPECT_EXIT(
      {
        InstallTrapsWhile("reading a message base index");
        ThrowUnhandled(false);
      },
      ExitedWithCode(103), IsFaultReport(103, "reading a message base index"));
}

TEST_F(FaultReportTest, ExhaustedMemoryEndsWith102) {
  EXPECT_EXIT(
      {
        InstallTrapsWhile("processing a message base index");
        ThrowUnhandled(true);
      },
      ExitedWithCode(102), IsFaultReport(102, "processing a message base index"));
}

// The C++ runtime calls std::terminate with no exception in flight when it cannot
// get the memory for the std::bad_alloc it is to throw (its reserve for that case
// is set aside at start-up, and is missing under a tight `ulimit -v`); nothing else
// in the program does so.
TEST_F(FaultReportTest, TerminateWithoutAnExceptionEndsWith102) {
  EXPECT_EXIT(
      {
        InstallTrapsWhile("starting up");
        std::terminate();
      },
      ExitedWithCode(102), IsFaultReport(102, "starting up"));
}

TEST(FaultReportMatcherTest, RejectsAReportWithAnotherNumberOrPlace) {
  std::string report;
  for (const std::string& line : kReportLines) report += line + "\n";
  const std::string text = report + "Fault 139: segmentation fault while drawing the screen.\n" +
                           OperatorLineStart(139, "drawing the screen") + "this is a bug of the program\n";
  EXPECT_TRUE(IsReport(text, 139, "drawing the screen"));
  EXPECT_FALSE(IsReport(report + "Fault 139: segmentation fault while drawing the screen.\n", 139,
                        "drawing the screen"));
  EXPECT_FALSE(IsReport(text, 13, "drawing the screen"));
  EXPECT_FALSE(IsReport(text, 139, "closing"));
  EXPECT_FALSE(IsReport(text + "more\n", 139, "drawing the screen"));
}

}  // namespace
}  // namespace vendol
