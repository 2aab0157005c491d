// What the operator reads on standard error: why a base failed and why the run
// could not start, beside the unchanged texts and exit codes on standard output;
// and bases found where BOARDS.DAT and STATUS.DAT put them.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"

namespace vendol {
namespace {

using fixture::Base;
using fixture::ReadFile;
using fixture::WriteFile;

Base NotedBase(const std::string& name, const std::string& fileName) {
  return fixture::MakeBase(name, fileName, {fixture::Msg("one", fixture::kDeleted), fixture::Msg("two"),
                                            fixture::Msg("three", 0, 1, 0)});
}

class OperatorNotesE2eTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return dir.Path(relative); }
  fixture::TempDir dir;
};

TEST_F(OperatorNotesE2eTest, ARunThatSucceedsSaysNothingOnStandardError) {
  fixture::Bbs bbs;
  bbs.bases = {NotedBase("General", "GENERAL"), NotedBase("Trade Talk", "TRADE")};
  fixture::WriteBbs(dir.path(), bbs);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"="});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.errors, "");
}

// Bad messages the check finds and marks are its findings, not a failure: the base
// is packed without them, the log lists them, and standard error stays empty.
TEST_F(OperatorNotesE2eTest, BadMessagesTheCheckMarkedAreNoFailure) {
  fixture::Bbs bbs;
  Base base = NotedBase("General", "GENERAL");
  base.messages[1].headerPos = 700000;  // past the end of the message file
  bbs.bases = {base};
  fixture::WriteBbs(dir.path(), bbs);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "/F", "/L:run.log"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(ReadFile(Path("run.log")).find("  Error:  Index file has invalid entries.\r\n"), std::string::npos);
  EXPECT_EQ(run.errors, "");
}

// The stdout of a run with a missing .BRD is what it always was; standard error
// names the base, its error and the file.
TEST_F(OperatorNotesE2eTest, AMissingFileIsNamedOnStandardError) {
  fixture::Bbs bbs;
  bbs.bases = {NotedBase("General", "GENERAL"), NotedBase("Trade Talk", "TRADE")};
  fixture::WriteBbs(dir.path(), bbs);
  std::filesystem::remove(Path("MSGS/TRADE.BRD"));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"1"});
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_EQ(run.output, "\nVendol v1.1" + std::string(69, ' ') + "\n\nVendol v1.1" + std::string(69, ' ') +
                            "\n\nExiting with errorlevel 7.\n\n");
  EXPECT_EQ(run.errors, "vendol: base #1 \"Trade Talk\": Message base files not found. (" + Path("MSGS/TRADE.BRD") +
                            ": no such file); this will not mend itself: see Troubleshooting in the README (man vendol)\n");
}

// A small file system of its own for the message directory, mounted for the test.
class SmallFileSystem {
 public:
  SmallFileSystem(const std::string& where, const char* size) : where_(where) {
    std::filesystem::create_directories(where);
    // Root's alone, like the directory it stands for (tmpfs would make it 1777).
    const std::string options = std::string("size=") + size + ",mode=0755";
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount(where_.c_str());
  }
  bool mounted() const { return mounted_; }

 private:
  std::string where_;
  bool mounted_ = false;
};

// A disk that fills up during the pack: every index record of the base names the
// same long message, so the base passes the free-space check while its packed form
// is far larger, and the write fails with the disk full.
TEST_F(OperatorNotesE2eTest, AFullDiskGivesItsCause) {
  SmallFileSystem small(Path("MSGS"), "256k");
  if (!small.mounted()) GTEST_SKIP() << "no small file system can be mounted here (needs root)";
  fixture::Bbs bbs;
  Base base = fixture::MakeBase("Full Disk", "FULL", {});
  base.writeFiles = false;
  bbs.bases = {base};
  fixture::WriteBbs(dir.path(), bbs);
  const std::string text(30000, 'x');
  std::string index;
  for (int i = 0; i < 100; ++i) index += fixture::IndexRecordBytes(0, -1, {}, 0, {}, i == 0 ? fixture::kDeleted : 0);
  WriteFile(Path("MSGS/FULL.MIX"), index);
  WriteFile(Path("MSGS/FULL.BRD"), fixture::HeaderBytes(344, 30000, 7) + text);
  const std::string mix = ReadFile(Path("MSGS/FULL.MIX")), brd = ReadFile(Path("MSGS/FULL.BRD"));

  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 10) << run.output;
  EXPECT_NE(run.output.find("Exiting with errorlevel 10."), std::string::npos);
  EXPECT_EQ(run.errors, "vendol: base #0 \"Full Disk\": writing the packed base failed: the disk is full (" +
                            Path("MSGS/TEMP$$$$.MSG") +
                            ": write: No space left on device); the screen and the log say \"Message file is "
                            "damaged.\", but the base is left as it was; make room on that file system; then the "
                            "next run packs it\n");
  EXPECT_EQ(ReadFile(Path("MSGS/FULL.MIX")), mix);
  EXPECT_EQ(ReadFile(Path("MSGS/FULL.BRD")), brd);
}

TEST_F(OperatorNotesE2eTest, StartUpFailuresNameThePathAndTheReason) {
  const e2e::RunOutput missing = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.output.find("Can't find STATUS.DAT"), std::string::npos);
  EXPECT_EQ(missing.errors, "vendol: " + std::filesystem::canonical(dir.path()).string() +
                                "/STATUS.DAT: no such file (start Vendol in the BBS's main directory)\n");

  WriteFile(Path("STATUS.DAT"), std::string(100, '\0'));  // shorter than one record
  const e2e::RunOutput shortFile = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(shortFile.exitCode, 3);
  EXPECT_NE(shortFile.output.find("Error reading STATUS.DAT  Program aborted!"), std::string::npos);
  EXPECT_EQ(shortFile.errors, "vendol: " + std::filesystem::canonical(dir.path()).string() +
                                  "/STATUS.DAT: read: unexpected end of file\n");
}

// A data path on a drive whose directory no variable names: the hint says which
// variable to set.
TEST_F(OperatorNotesE2eTest, ADriveWithoutItsVariableGetsAHint) {
  WriteFile(Path("STATUS.DAT"), fixture::StatusRecordBytes("Q:\\VENDOL-NO-SUCH-DIR\\DATA\\", "MSGS\\"));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 5);
  EXPECT_NE(run.output.find("Error reading BOARDS.DAT.  Program aborted!"), std::string::npos);
  EXPECT_NE(run.errors.find("vendol: /VENDOL-NO-SUCH-DIR/DATA/BOARDS.DAT: open: No such file or directory\n"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("VENDOL_DRIVE_Q is not set"), std::string::npos) << run.errors;
}

// The variable set to the BBS's directory instead of the drive's: the hint says
// what the variable maps the drive to and where that led.
TEST_F(OperatorNotesE2eTest, ADriveVariableThatLeadsNowhereGetsAHint) {
  std::filesystem::create_directories(Path("c/BBS/DATA"));
  WriteFile(Path("STATUS.DAT"), fixture::StatusRecordBytes("C:\\BBS\\DATA\\", "C:\\BBS\\MSGS\\"));
  const std::string wrong = Path("c/BBS");
  e2e::StartedRun started = e2e::StartVendol(dir.path(), {"0"}, [&wrong] { ::setenv("VENDOL_DRIVE_C", wrong.c_str(), 1); });
  const e2e::RunOutput run = e2e::FinishVendol(started);
  EXPECT_EQ(run.exitCode, 5);
  const std::string led = std::filesystem::canonical(wrong).string() + "/BBS/DATA";
  EXPECT_NE(run.errors.find("vendol: hint: STATUS.DAT's data path \"C:\\BBS\\DATA\\\" names drive C:, which "
                            "VENDOL_DRIVE_C maps to " + wrong + ", so it was looked for at " + led +
                            ", which does not exist; set VENDOL_DRIVE_C to the directory that stands for C:\\ (the "
                            "one that holds BBS)\n"),
            std::string::npos)
      << run.errors;

  // Set right, the drive's files are found and no hint is given.
  std::filesystem::remove_all(Path("c"));
  fixture::Bbs bbs;
  bbs.bases = {NotedBase("General", "GENERAL")};
  fixture::WriteBbs(Path("c/BBS"), bbs);
  WriteFile(Path("STATUS.DAT"), fixture::StatusRecordBytes("C:\\BBS\\DATA\\", "C:\\BBS\\MSGS\\"));
  const std::string right = Path("c");
  e2e::StartedRun rightRun = e2e::StartVendol(dir.path(), {"0"}, [&right] { ::setenv("VENDOL_DRIVE_C", right.c_str(), 1); });
  const e2e::RunOutput packed = e2e::FinishVendol(rightRun);
  EXPECT_EQ(packed.exitCode, 0) << packed.errors;
  EXPECT_EQ(packed.errors.find("hint:"), std::string::npos) << packed.errors;
}

TEST_F(OperatorNotesE2eTest, ASelectionWithoutBasesIsNoted) {
  fixture::Bbs bbs;
  bbs.bases = {NotedBase("General", "GENERAL")};
  fixture::WriteBbs(dir.path(), bbs);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"7"});
  EXPECT_EQ(run.exitCode, 0);
  // A number beyond the last base is an ignored argument too.
  EXPECT_EQ(run.errors,
            "vendol: ignored invalid argument \"7\"\n"
            "vendol: no message base was selected, so nothing was packed\n");
}

// An empty message path is the current directory, like ".\".
TEST_F(OperatorNotesE2eTest, AnEmptyMessagePathPacksTheBasesInTheMainDirectory) {
  const Base base = NotedBase("General", "GENERAL");
  std::filesystem::create_directories(Path("DATA"));
  WriteFile(Path("STATUS.DAT"), fixture::StatusRecordBytes("DATA\\", ""));
  WriteFile(Path("DATA/BOARDS.DAT"), fixture::BoardRecordBytes(base.name, base.fileName, 0));
  fixture::WriteBase(dir.path(), base);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  const fixture::PackedBytes packed = fixture::ExpectedPack(base);
  EXPECT_EQ(ReadFile(Path("GENERAL.MIX")), packed.index);
  EXPECT_EQ(ReadFile(Path("GENERAL.BRD")), packed.text);
  EXPECT_FALSE(fixture::FileExists(Path("TEMP$$$$.RPL")));
}

// A base's file name that would lead out of the message directory is refused, and
// the files it leads to are left as they are.
TEST_F(OperatorNotesE2eTest, ABaseOutsideTheMessageDirectoryIsNotPacked) {
  const Base base = NotedBase("Out There", "..\\OUT\\GENERAL");
  std::filesystem::create_directories(Path("DATA"));
  std::filesystem::create_directories(Path("MSGS"));
  std::filesystem::create_directories(Path("OUT"));
  WriteFile(Path("STATUS.DAT"), fixture::StatusRecordBytes("DATA\\", "MSGS\\"));
  WriteFile(Path("DATA/BOARDS.DAT"), fixture::BoardRecordBytes(base.name, base.fileName, 0));
  Base placed = base;
  placed.fileName = "GENERAL";
  fixture::WriteBase(Path("OUT"), placed);
  const fixture::BaseBytes before = fixture::BaseFileBytes(placed);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 11) << run.output << run.errors;
  EXPECT_EQ(ReadFile(Path("OUT/GENERAL.MIX")), before.index);
  EXPECT_EQ(ReadFile(Path("OUT/GENERAL.BRD")), before.text);
  EXPECT_NE(run.errors.find("BOARDS.DAT names its files \"..\\OUT\\GENERAL\", which holds \"..\""),
            std::string::npos)
      << run.errors;
}

}  // namespace
}  // namespace vendol
