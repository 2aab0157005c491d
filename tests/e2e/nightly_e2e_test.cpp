// What an unattended night tells the sysop: the real binary run as cron runs it,
// standard output thrown away, standard error kept for the mail. Every line there
// says what happened to a base and why, paths absolute, and nothing a BBS file
// holds reaches the terminal raw.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "e2e/tmux_session.h"
#include "e2e/tool_binary.h"
#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

namespace fs = std::filesystem;
using fixture::Base;
using fixture::ReadFile;

Base SmallBase(const std::string& name, const std::string& fileName) {
  return fixture::MakeBase(name, fileName, {fixture::Msg("one", fixture::kDeleted), fixture::Msg("two")});
}

class NightlyE2eTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return dir.Path(relative); }
  // The directory as the program shows it: absolute, links resolved.
  std::string Shown(const std::string& relative) const {
    return fs::canonical(dir.path()).string() + "/" + relative;
  }
  void WriteDemo() { ASSERT_TRUE(e2e::RunTool("vendol_demo", ".", dir.path())) << "vendol_demo must be built"; }

  fixture::TempDir dir;
};

// The README's cron line on the demo, with cron's bare environment: the base that
// the automatic check repaired reads as repaired and packed, with the cause that
// led to the check, and the exit code stays 10.
TEST_F(NightlyE2eTest, TheCronLineOnTheDemoNamesTheRepairedBaseAsPacked) {
  WriteDemo();
  const std::string errors = Path("cron.err");
  const std::string line = "cd " + e2e::ShellQuote(dir.path()) + " && " + e2e::ShellQuote(VENDOL_BINARY) +
                           " = /A /L:" + e2e::ShellQuote(Path("pack.log")) + " /S:64 >/dev/null 2>" +
                           e2e::ShellQuote(errors) + "; echo $? > " + e2e::ShellQuote(Path("cron.code"));
  const std::string cron = "env -i PATH=/usr/bin:/bin SHELL=/bin/sh /bin/sh -c " + e2e::ShellQuote(line);
  ASSERT_EQ(std::system(cron.c_str()), 0);
  EXPECT_EQ(ReadFile(Path("cron.code")), "10\n");
  const std::string mail = ReadFile(errors);
  const std::string start = "vendol: base #3 \"Files & Uploads\": Message file is damaged. (" + Shown("MSGS/");
  const std::string end = "); 1 bad message marked, packed on the second try\n";
  EXPECT_EQ(mail.rfind(start, 0), 0u) << mail;
  ASSERT_GE(mail.size(), end.size()) << mail;
  EXPECT_EQ(mail.substr(mail.size() - end.size()), end) << mail;
  EXPECT_EQ(mail.find('\n'), mail.size() - 1) << "one line only: " << mail;
  EXPECT_NE(ReadFile(Path("pack.log")).find("  Marked 1 bad message.\r\n"), std::string::npos);
}

// A message whose text runs past the end of the message file: /F marks it before the
// pack, /A after the pack failed on it. Either way the base ends packed, and its
// line says so after the error the log records.
struct RepairedCase {
  const char* check;
  int exitCode;
  std::string ending;
};

class RepairedE2eTest : public NightlyE2eTest, public ::testing::WithParamInterface<RepairedCase> {};

TEST_P(RepairedE2eTest, ARepairedBaseReadsAsPacked) {
  fixture::Bbs bbs;
  Base base = SmallBase("General", "GENERAL");
  base.messages.push_back(fixture::Msg("three"));
  base.messages.back().textLength = 60000;  // far past the end of the file
  bbs.bases = {base};
  fixture::WriteBbs(dir.path(), bbs);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", GetParam().check});
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output;
  const std::string start = "vendol: base #0 \"General\": Message file is damaged.";
  EXPECT_EQ(run.errors.rfind(start, 0), 0u) << run.errors;
  const std::string& end = GetParam().ending;
  ASSERT_GE(run.errors.size(), end.size()) << run.errors;
  EXPECT_EQ(run.errors.substr(run.errors.size() - end.size()), end) << run.errors;
  EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << "one line only: " << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Checks, RepairedE2eTest,
    ::testing::Values(RepairedCase{"/F", 0, "; 1 bad message marked, then packed\n"},
                      RepairedCase{"/A", 10, "; 1 bad message marked, packed on the second try\n"}));

// A typo in a switch is an argument that selects nothing: standard output says so
// as it always did, and standard error, which the nightly job keeps, says it too.
TEST_F(NightlyE2eTest, ATypoInASwitchReachesStandardError) {
  WriteDemo();
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "1", "2", "4", "/X:pack.log"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Invalid command line parameter:  /X:PACK.LOG\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.errors, "vendol: ignored invalid argument \"/X:PACK.LOG\"\n");
  EXPECT_FALSE(fixture::FileExists(Path("pack.log")));
}

// A base file that is there but no regular file is named as such, not as missing.
struct NotRegularCase {
  const char* what;
  void (*make)(const std::string& path);
};

class NotRegularE2eTest : public NightlyE2eTest, public ::testing::WithParamInterface<NotRegularCase> {};

TEST_P(NotRegularE2eTest, ABaseFileThatIsNoRegularFileIsNamedSo) {
  fixture::Bbs bbs;
  bbs.bases = {SmallBase("General", "GENERAL")};
  fixture::WriteBbs(dir.path(), bbs);
  fs::remove(Path("MSGS/GENERAL.BRD"));
  GetParam().make(Path("MSGS/GENERAL.BRD"));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 7) << run.output;
  EXPECT_EQ(run.errors, "vendol: base #0 \"General\": Message base files not found. (" + Shown("MSGS/GENERAL.BRD") +
                            ": not a regular file)\n");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotRegularE2eTest,
    ::testing::Values(NotRegularCase{"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
                      NotRegularCase{"directory", [](const std::string& p) { fs::create_directory(p); }},
                      NotRegularCase{"device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }}));

// A base name holding ESC and BEL reaches standard error escaped, so that a mail or
// a terminal shows what BOARDS.DAT holds instead of obeying it.
TEST_F(NightlyE2eTest, ControlBytesInABaseNameAreEscaped) {
  fixture::Bbs bbs;
  bbs.bases = {SmallBase("Red\x1b[31mAlert\x07", "GENERAL")};
  fixture::WriteBbs(dir.path(), bbs);
  fs::remove(Path("MSGS/GENERAL.BRD"));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 7) << run.output;
  EXPECT_EQ(run.errors, "vendol: base #0 \"Red\\x1B[31mAlert\\x07\": Message base files not found. (" +
                            Shown("MSGS/GENERAL.BRD") + ": no such file)\n");
}

// STATUS.DAT and BOARDS.DAT that this user may read but not write: the exit codes
// and standard output stay; standard error says that Vendol opens them for writing
// too. As root every file is writable, so the run then drops to user nobody.
struct ReadOnlyCase {
  const char* file;  // below the BBS directory
  int exitCode;
  const char* consoleLine;
};

class ReadOnlyE2eTest : public NightlyE2eTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyE2eTest, AReadOnlyConfigurationFileGetsAHint) {
  fixture::Bbs bbs;
  bbs.bases = {SmallBase("General", "GENERAL")};
  fixture::WriteBbs(dir.path(), bbs);
  for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
    fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : fs::perms(0666));
  }
  fs::permissions(dir.path(), fs::perms::all);
  fs::permissions(Path(GetParam().file), fs::perms(0444));
  // User nobody may not reach the build's own copy of the program (a checkout in a
  // private directory), so it runs a copy beside the BBS.
  const std::string binary = Path("vendol");
  fs::copy_file(VENDOL_BINARY, binary);
  fs::permissions(binary, fs::perms(0755));
  e2e::StartedRun started = e2e::StartVendol(
      dir.path(), {"0"},
      [] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(99);
      },
      binary);
  const e2e::RunOutput run = e2e::FinishVendol(started);
  ASSERT_NE(run.exitCode, 99) << "could not become user nobody";
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output;
  EXPECT_NE(run.output.find(GetParam().consoleLine), std::string::npos) << run.output;
  const std::string shown = Shown(GetParam().file);
  EXPECT_NE(run.errors.find("vendol: " + shown + ": open: Permission denied\n"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("vendol: hint: " + shown + " can be read but not written by this user; Vendol opens "
                            "STATUS.DAT and BOARDS.DAT for reading and writing"),
            std::string::npos)
      << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Files, ReadOnlyE2eTest,
                         ::testing::Values(ReadOnlyCase{"STATUS.DAT", 3, "Error reading STATUS.DAT  Program aborted!"},
                                           ReadOnlyCase{"DATA/BOARDS.DAT", 5,
                                                        "Error reading BOARDS.DAT.  Program aborted!"}));

}  // namespace
}  // namespace vendol
