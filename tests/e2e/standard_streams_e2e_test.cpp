// A run started with a standard stream closed (`2>&-`, `>&-`, `<&-`): what it
// would have written there goes nowhere, and no file of the BBS or the log takes
// the stream's place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

using fixture::ReadFile;

fixture::Base SmallBase(const std::string& name, const std::string& fileName) {
  return fixture::MakeBase(name, fileName, {fixture::Msg("one", fixture::kDeleted), fixture::Msg("two")});
}

// BBSes whose runs write a note on standard error while a file is open: a short
// STATUS.DAT (open as it is read), a missing BOARDS.DAT (with the log open), and a
// base without its .BRD (after the log's summary).
struct Setup {
  const char* what;
  int exitCode;
  void (*damage)(const fixture::TempDir& dir);
};

void PrintTo(const Setup& setup, std::ostream* out) { *out << setup.what; }

const Setup kSetups[] = {
    {"short STATUS.DAT", 3,
     [](const fixture::TempDir& dir) {
       fixture::WriteFile(dir.Path("STATUS.DAT"), ReadFile(dir.Path("STATUS.DAT")).substr(0, 100));
     }},
    {"no BOARDS.DAT", 5, [](const fixture::TempDir& dir) { std::filesystem::remove(dir.Path("DATA/BOARDS.DAT")); }},
    {"no .BRD", 7, [](const fixture::TempDir& dir) { std::filesystem::remove(dir.Path("MSGS/TRADE.BRD")); }},
};

void WriteDamagedBbs(const fixture::TempDir& dir, const Setup& setup) {
  fixture::Bbs bbs;
  bbs.bases = {SmallBase("General", "GENERAL"), SmallBase("Trade Talk", "TRADE")};
  bbs.relativeStatusPaths = true;  // the same bytes in both directories
  fixture::WriteBbs(dir.path(), bbs);
  setup.damage(dir);
}

// The file with every digit masked, so that the logs of two runs a moment apart
// compare equal; "" for a missing file.
std::string Masked(const fixture::TempDir& dir, const std::string& name) {
  if (!fixture::FileExists(dir.Path(name))) return "";
  std::string bytes = ReadFile(dir.Path(name));
  std::replace_if(bytes.begin(), bytes.end(), [](unsigned char c) { return std::isdigit(c) != 0; }, '#');
  return bytes;
}

// The text with the directory's path replaced, for texts that name files.
std::string WithoutDir(std::string text, const fixture::TempDir& dir) {
  for (size_t at = text.find(dir.path()); at != std::string::npos; at = text.find(dir.path(), at)) {
    text.replace(at, dir.path().size(), "<dir>");
  }
  return text;
}

class StandardStreamsE2eTest : public ::testing::TestWithParam<std::tuple<Setup, int>> {};

TEST_P(StandardStreamsE2eTest, AClosedStreamLeavesEveryFileAsAnOpenOneDoes) {
  const auto& [setup, fd] = GetParam();
  SCOPED_TRACE(setup.what);
  const std::vector<std::string> args = {"=", "/L:run.log"};
  fixture::TempDir open;
  WriteDamagedBbs(open, setup);
  const e2e::RunOutput reference = e2e::RunVendol(open.path(), args);
  ASSERT_EQ(reference.exitCode, setup.exitCode) << reference.output;
  ASSERT_NE(reference.errors, "");

  fixture::TempDir closed;
  WriteDamagedBbs(closed, setup);
  e2e::StartedRun started = e2e::StartVendol(closed.path(), args, [fd = fd] { ::close(fd); });
  const e2e::RunOutput run = e2e::FinishVendol(started);

  EXPECT_EQ(run.exitCode, setup.exitCode) << run.output << run.errors;
  for (const char* name : {"STATUS.DAT", "DATA/BOARDS.DAT", "run.log", "MSGS/GENERAL.MIX", "MSGS/GENERAL.BRD"}) {
    EXPECT_EQ(Masked(closed, name), Masked(open, name)) << name;
  }
  // What still has a place to go is what it always was.
  if (fd != STDOUT_FILENO) {
    EXPECT_EQ(WithoutDir(run.output, closed), WithoutDir(reference.output, open));
  }
  if (fd != STDERR_FILENO) {
    EXPECT_EQ(WithoutDir(run.errors, closed), WithoutDir(reference.errors, open));
  }
}

INSTANTIATE_TEST_SUITE_P(EachStream, StandardStreamsE2eTest,
                         ::testing::Combine(::testing::ValuesIn(kSetups),
                                            ::testing::Values(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO)));

}  // namespace
}  // namespace vendol
