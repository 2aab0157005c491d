// Two runs at once that name one log: a second run of the same BBS, which stops
// at once and must leave everything as it was, the log included; or a run of
// another BBS that shares the log, which must neither cut into the first run's
// record nor reduce it away. The first run is kept at work by a base that a node
// holds locked, and a long wait before it is tried again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/live_bbs.h"
#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

using fixture::ReadFile;

const std::string kSeparator(79, '-');

struct TwoRunsCase {
  const char* name;
  bool sameBbs;        // the second run is of the first run's BBS
  bool firstReduces;   // /S:1 on the first run
  bool secondReduces;  // /S:1 on the second run
};

// Every file below root and its bytes.
std::map<std::string, std::string> FilesBelow(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path().string());
  }
  return files;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2) {
    lines.push_back(text.substr(from, end - from));
  }
  if (from < text.size()) lines.push_back(text.substr(from) + "<no line end>");
  return lines;
}

// The log's run records, each as its lines after the separator.
std::vector<std::vector<std::string>> Records(const std::string& log) {
  std::vector<std::vector<std::string>> records;
  for (const std::string& line : Lines(log)) {
    if (line == kSeparator) {
      records.emplace_back();
    } else if (!records.empty()) {
      records.back().push_back(line);
    }
  }
  return records;
}

bool Mentions(const std::vector<std::string>& record, const std::string& text) {
  for (const std::string& line : record) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

// Every record begins with its start line, holds result lines only, and ends with
// its end line; a record of a run that another run's record came in between may
// have begun once before without going on (its start line, perhaps its report of
// the reduction). The log begins with a record: no line stands outside one.
::testing::AssertionResult WholeRecords(const std::string& log) {
  if (log.compare(0, kSeparator.size(), kSeparator) != 0) {
    return ::testing::AssertionFailure() << "the log does not begin with a record:\n" << log;
  }
  for (const auto& record : Records(log)) {
    const bool starts = !record.empty() && record.front().rfind("Initializing Vendol v1.1 on ", 0) == 0;
    const bool ends = record.size() >= 2 && record.back().rfind("Vendol v1.1 ended on ", 0) == 0;
    const bool begunOnly = record.size() == 1 || (record.size() == 2 && record[1].rfind(" Shrank log", 0) == 0);
    bool resultLines = true;
    for (size_t i = 1; i + 1 < record.size(); ++i) resultLines = resultLines && record[i].rfind(" ", 0) == 0;
    if (!starts || !(begunOnly || (ends && resultLines))) {
      return ::testing::AssertionFailure() << "a record is not whole:\n" << log;
    }
  }
  return ::testing::AssertionSuccess();
}

// The one whole record that names `base`.
::testing::AssertionResult OneWholeRecordOf(const std::string& log, const std::string& base) {
  int found = 0;
  for (const auto& record : Records(log)) {
    if (!Mentions(record, "\"" + base + "\"")) continue;
    ++found;
    if (record.back().rfind("Vendol v1.1 ended on ", 0) != 0) {
      return ::testing::AssertionFailure() << "the record of " << base << " has no end line:\n" << log;
    }
  }
  if (found == 1) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << found << " records name " << base << ":\n" << log;
}

// An old record of the log that the runs find: 3 of them are over 1 KB.
std::string OldRecord(int number) {
  std::string record = kSeparator + "\r\nInitializing Vendol v1.1 on Mon, Jan 02, 2023, at 01:00 AM\r\n";
  record += " Base #" + std::to_string(number) + ":  \"OLD\"\r\n";
  for (int i = 0; i < 6; ++i) record += "  " + std::string(60, 'o') + "\r\n";
  return record + "Vendol v1.1 ended on Mon, Jan 02 2023 at 01:01 AM\r\n";
}

// A test that fails before the first run ends does not leave it waiting.
struct RunEnder {
  e2e::StartedRun& run;
  ~RunEnder() {
    if (e2e::StillRunning(run)) e2e::KillAndReap(run.pid);
  }
};

class SharedLogE2eTest : public e2e::LiveBbsTest, public ::testing::WithParamInterface<TwoRunsCase> {
 protected:
  std::vector<std::string> Args(bool reduces) const {
    std::vector<std::string> args = {"0", "/L:" + logPath_};
    if (reduces) args.push_back("/S:1");
    return args;
  }
  // The first run's start is in the log (and its report of the reduction, when it
  // reduced): the run is at work.
  bool FirstRunHasBegun() const {
    const std::string log = ReadFile(logPath_);
    if (log == before_ || log.size() < 2 || log.compare(log.size() - 2, 2, "\r\n") != 0) return false;
    const std::vector<std::string> lines = Lines(log);
    return GetParam().firstReduces ? lines.back().rfind(" Shrank log", 0) == 0
                                   : lines.back().rfind("Initializing ", 0) == 0;
  }

  fixture::TempDir logDir_;
  const std::string logPath_ = logDir_.Path("shared.log");
  std::string before_ = OldRecord(1) + OldRecord(2) + OldRecord(3);
};

TEST_P(SharedLogE2eTest, EveryRunKeepsItsRecordWhole) {
  const TwoRunsCase& c = GetParam();
  MakeBbs({e2e::TextBase("ALPHA", 30, 100)});
  fixture::TempDir other;
  fixture::Bbs otherBbs;
  otherBbs.bases = {e2e::TextBase("BRAVO", 30, 100)};
  fixture::WriteBbs(other.path(), otherBbs);
  fixture::WriteFile(logPath_, before_);

  // A node holds one record of ALPHA, so the first run waits to try it again.
  const int node = ::open(Msgs("ALPHA.MIX").c_str(), O_RDWR);
  ASSERT_GE(node, 0);
  struct flock record {};
  record.l_type = F_WRLCK;
  record.l_whence = SEEK_SET;
  record.l_start = 100;
  record.l_len = 25;
  ASSERT_EQ(::fcntl(node, F_SETLK, &record), 0);
  e2e::StartedRun first =
      e2e::StartVendol(dir->path(), Args(c.firstReduces), [] { ::setenv("VENDOL_RETRY_WAIT", "600", 1); });
  const RunEnder ender{first};
  ASSERT_TRUE(e2e::WaitUntil([this] { return FirstRunHasBegun(); }, std::chrono::seconds(60)))
      << ReadFile(logPath_);
  ASSERT_TRUE(e2e::StillRunning(first));

  const std::string secondRoot = c.sameBbs ? dir->path() : other.path();
  const std::string logBefore = ReadFile(logPath_);
  const auto filesBefore = FilesBelow(secondRoot);
  const e2e::RunOutput second = e2e::RunVendol(secondRoot, Args(c.secondReduces));
  const std::string logBetween = ReadFile(logPath_);
  ::kill(first.pid, SIGTERM);  // read as Esc: the wait ends, and the run writes its summary
  const e2e::RunOutput firstRun = e2e::FinishVendol(first, std::chrono::seconds(60));
  ::close(node);
  const std::string log = ReadFile(logPath_);

  if (std::getenv("VENDOL_SHOW_LOG") != nullptr) {
    std::printf("== log while the first run was at work\n%s== after the second run (exit %d)\n%s== at the end\n%s",
                logBefore.c_str(), second.exitCode, logBetween.c_str(), log.c_str());
  }
  EXPECT_FALSE(firstRun.killed) << firstRun.errors;
  if (c.sameBbs) {
    EXPECT_EQ(second.exitCode, 15) << second.output << second.errors;
    EXPECT_EQ(logBetween, logBefore) << "the run that touched nothing wrote to the log";
    EXPECT_EQ(FilesBelow(secondRoot), filesBefore) << "the run that touched nothing changed a file";
  } else {
    EXPECT_EQ(second.exitCode, 0) << second.output << second.errors;
    EXPECT_TRUE(OneWholeRecordOf(log, "BRAVO"));
  }
  EXPECT_TRUE(WholeRecords(log));
  EXPECT_TRUE(OneWholeRecordOf(log, "ALPHA"));
  const bool reduced = c.firstReduces || (c.secondReduces && !c.sameBbs);
  if (!reduced) {
    EXPECT_EQ(log.compare(0, before_.size(), before_), 0) << "the old records are no longer at the start:\n" << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SharedLogE2eTest,
    ::testing::Values(TwoRunsCase{"SameBbs", true, false, false}, TwoRunsCase{"SameBbsSecondReduces", true, false, true},
                      TwoRunsCase{"SameBbsFirstReduces", true, true, false},
                      TwoRunsCase{"OtherBbs", false, false, false},
                      TwoRunsCase{"OtherBbsSecondReduces", false, false, true},
                      TwoRunsCase{"OtherBbsFirstReduces", false, true, false},
                      TwoRunsCase{"OtherBbsBothReduce", false, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vendol
