// What an unattended night tells the sysop: the real binary run as cron runs it,
// standard output thrown away, standard error kept for the mail. Every line there
// says what happened to a base and why, paths absolute, and nothing a BBS file
// holds reaches the terminal raw.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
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

// The README's cron line, with cron's bare environment: what it prints is what cron
// mails. The demo's base that the automatic check repaired and packed needs nothing
// of the sysop, though the exit code stays 10; a base missing its file does; a
// directory that does not exist gets the shell's word alone.
struct CronCase {
  const char* name;
  std::function<void(const fixture::TempDir&)> spoil;
  bool missingDirectory;
  std::vector<std::string> mailed;  // parts of the mail; none: no mail
};

class CronLineE2eTest : public NightlyE2eTest, public ::testing::WithParamInterface<CronCase> {};

TEST_P(CronLineE2eTest, MailsOnlyWhatNeedsTheSysop) {
  WriteDemo();
  GetParam().spoil(dir);
  const std::string where = GetParam().missingDirectory ? Path("NO-SUCH-BBS") : dir.path();
  const std::string line = "cd " + e2e::ShellQuote(where) + " && " + e2e::ShellQuote(VENDOL_BINARY) +
                           " = /A --min-gain=64 /L:" + e2e::ShellQuote(Path("pack.log")) +
                           " /S:64 2>&1 >/dev/null | grep -v 'no action needed'";
  const std::string cron = "env -i PATH=/usr/bin:/bin SHELL=/bin/sh /bin/sh -c " + e2e::ShellQuote(line) + " >" +
                           e2e::ShellQuote(Path("mail")) + " 2>&1";
  (void)e2e::RunShell(cron);
  const std::string mail = ReadFile(Path("mail"));
  if (GetParam().mailed.empty()) {
    EXPECT_EQ(mail, "");
  }
  for (const std::string& part : GetParam().mailed) {
    EXPECT_NE(mail.find(part), std::string::npos) << mail;
  }
  if (GetParam().missingDirectory) {
    EXPECT_EQ(mail.find("vendol: "), std::string::npos) << mail;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Nights, CronLineE2eTest,
    ::testing::Values(
        CronCase{"RepairedOnTheSecondTry", [](const fixture::TempDir&) {}, false, {}},
        CronCase{"MissingFile", [](const fixture::TempDir& bbs) { fs::remove(bbs.Path("MSGS/GENERAL.BRD")); }, false,
                 {"vendol: base #0 ", "Message base files not found.", "; this will not mend itself: "}},
        CronCase{"MissingDirectory", [](const fixture::TempDir&) {}, true, {"can't cd to"}}),
    [](const auto& test) { return std::string(test.param.name); });

// The demo's repaired base on standard error: the cause that led to the check, then
// that it was packed and needs nothing; the exit code stays 10.
TEST_F(NightlyE2eTest, TheDemosRepairedBaseReadsAsPackedWithNoActionNeeded) {
  WriteDemo();
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"=", "/A", "/L:pack.log", "/S:64"});
  EXPECT_EQ(run.exitCode, 10);
  const std::string& mail = run.errors;
  const std::string start = "vendol: base #3 \"Files & Uploads\": Message file is damaged. (" + Shown("MSGS/");
  const std::string end = "); 1 bad message marked, packed on the second try; no action needed\n";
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
    ::testing::Values(RepairedCase{"/F", 0, "; 1 bad message marked, then packed; no action needed\n"},
                      RepairedCase{"/A", 10, "; 1 bad message marked, packed on the second try; no action needed\n"}));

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
                            ": not a regular file); this will not mend itself: see Troubleshooting in the README "
                            "(man vendol)\n");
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
                            Shown("MSGS/GENERAL.BRD") + ": no such file); this will not mend itself: see Troubleshooting in the README (man vendol)\n");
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
