// The Unix words on the real binary's command line, beside the DOS ones: what the
// run writes and its exit code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "screen/first_and_last_lines.h"

namespace vendol {
namespace {

const std::string kUsageStart = "This program will pack Kestrada 2.7 message bases.";

struct WordCase {
  std::vector<std::string> args;
  int exitCode;
  bool usage;  // the help text; else the version line alone
};

class UnixWordE2eTest : public testing::TestWithParam<WordCase> {};

// No BBS in the directory: a word that started a run would end it with exit code 2.
TEST_P(UnixWordE2eTest, AnswersWithoutARun) {
  fixture::TempDir dir;
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), GetParam().args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output;
  EXPECT_EQ(run.output.find("Invalid command line parameter"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Exiting with errorlevel"), std::string::npos) << run.output;
  if (GetParam().usage) {
    EXPECT_EQ(run.output.find("\n" + TitleRow() + "\n\n" + kUsageStart + "\n"), 0u) << run.output;
  } else {
    // Exactly one line, so that `[ "$(vendol --version)" = "Vendol v1.1" ]` holds.
    EXPECT_EQ(run.output, "Vendol v1.1\n");
    EXPECT_EQ(run.errors, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Words, UnixWordE2eTest,
                         testing::Values(WordCase{{"--help"}, 1, true}, WordCase{{"-h"}, 1, true},
                                         WordCase{{"3", "--HELP"}, 1, true}, WordCase{{"--version"}, 0, false},
                                         WordCase{{"=", "--version"}, 0, false},
                                         WordCase{{"--version", "?"}, 1, true}));

// A word with one dash is what it was: an invalid base argument, and the run goes
// on to look for its BBS.
TEST(DashWordE2eTest, OtherDashWordsStayInvalidArguments) {
  fixture::TempDir dir;
  fixture::Bbs bbs;
  bbs.bases.push_back(fixture::MakeBase("General", "GENERAL", {fixture::Msg("a")}));
  fixture::WriteBbs(dir.path(), bbs);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "-helpme", "-v"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Invalid command line parameter:  -HELPME\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Invalid command line parameter:  -V\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Exiting with errorlevel 0."), std::string::npos) << run.output;
}

// A word with two dashes that is none of the long options is a mistyped option,
// never a real run: the run ends with exit code 16 before anything is opened.
struct OptionCase {
  std::vector<std::string> args;
  std::string unknown;  // the argument the line names
};

class UnknownOptionE2eTest : public testing::TestWithParam<OptionCase> {};

TEST_P(UnknownOptionE2eTest, EndsTheRunBeforeAnythingIsTouched) {
  fixture::TempDir dir;
  fixture::Bbs bbs;
  const fixture::Base base = fixture::MakeBase("General", "GENERAL", {fixture::Msg("a", fixture::kDeleted)});
  bbs.bases.push_back(base);
  fixture::WriteBbs(dir.path(), bbs);
  std::vector<std::string> args = GetParam().args;
  args.push_back("/L:vendol.log");
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), args);
  EXPECT_EQ(run.exitCode, 16) << run.output << run.errors;
  EXPECT_EQ(run.errors, "vendol: unknown option \"" + GetParam().unknown + "\", so nothing was done; the options "
                        "are --help, --version, --user=NAME, --dry-run and --min-gain=KB, the switches /F, /A, "
                        "/T, /L: and /S: (vendol --help)\n");
  EXPECT_EQ(run.output.find("\n" + TitleRow() + "\n"), 0u) << run.output;
  EXPECT_NE(run.output.find("Exiting with errorlevel 16."), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Invalid command line parameter"), std::string::npos) << run.output;
  EXPECT_EQ(fixture::ReadFile(dir.Path("MSGS/GENERAL.BRD")), fixture::BaseFileBytes(base).text);
  EXPECT_FALSE(fixture::FileExists(dir.Path("vendol.log")));
}

INSTANTIATE_TEST_SUITE_P(Options, UnknownOptionE2eTest,
                         testing::Values(OptionCase{{"--dry-rn", "="}, "--dry-rn"},
                                         OptionCase{{"0", "--helpme"}, "--helpme"},
                                         OptionCase{{"--", "0"}, "--"},
                                         OptionCase{{"0", "--user"}, "--user"},
                                         OptionCase{{"0", "--user="}, "--user="},
                                         OptionCase{{"--version", "--verbose"}, "--verbose"},
                                         OptionCase{{"--help", "--Dry-Rn"}, "--Dry-Rn"},
                                         OptionCase{{"0", "--min-gain"}, "--min-gain"}));

}  // namespace
}  // namespace vendol
