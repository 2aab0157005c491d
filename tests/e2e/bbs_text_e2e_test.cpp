// What the BBS's own files say is data, never a way to steer the run: a base's file
// name from BOARDS.DAT names files in the message directory and is refused where it
// would reach past it, and the BBS's texts reach the log and standard error with
// their control bytes escaped. The log is the BBS's, not the world's.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"

namespace vendol {
namespace {

namespace fs = std::filesystem;
using fixture::Base;
using fixture::ReadFile;

Base UnpackedBase(const std::string& name, const std::string& fileName) {
  return fixture::MakeBase(name, fileName, {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("kept")});
}

// A file name from BOARDS.DAT, the files the old mapping would have led it to
// (below the BBS's root, without extension; empty: none can be made), and why it
// is refused.
struct NameCase {
  const char* what;
  std::string fileName;
  std::string filesAt;
  std::string reason;
  std::string shown;  // the name as standard error shows it
};

class BaseNameE2eTest : public ::testing::TestWithParam<NameCase> {
 protected:
  fixture::TempDir dir;
};

// The refused base fails as one whose files cannot be opened (exit code 11), its
// files and whatever its name leads to are left as they were, and the next base is
// packed as ever.
TEST_P(BaseNameE2eTest, ANameThatIsAPathIsRefusedForItsBase) {
  const NameCase& c = GetParam();
  fixture::Bbs bbs;
  bbs.bases = {UnpackedBase("General", c.fileName), UnpackedBase("Other", "OTHER")};
  bbs.bases[0].writeFiles = false;
  fs::create_directories(dir.Path("DECOY"));
  fs::create_directories(dir.Path("MSGS/SUB"));
  fixture::WriteBbs(dir.path(), bbs);
  fixture::BaseBytes decoy;
  if (!c.filesAt.empty()) {
    Base target = UnpackedBase("General", fs::path(c.filesAt).filename().string());
    fixture::WriteBase(dir.Path(fs::path(c.filesAt).parent_path().string()), target);
    decoy = fixture::BaseFileBytes(target);
  }

  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0-1"});
  EXPECT_EQ(run.exitCode, 11) << c.what << run.output << run.errors;
  EXPECT_NE(run.errors.find("vendol: base #0 \"General\": Unable to create temporary files. (BOARDS.DAT names "
                            "its files \"" + c.shown + "\", which " + c.reason +
                            "; a base's files are named in the message directory, never by a path, so none was "
                            "opened); this will not mend itself"),
            std::string::npos)
      << c.what << run.errors;
  if (!c.filesAt.empty()) {
    EXPECT_EQ(ReadFile(dir.Path(c.filesAt + ".MIX")), decoy.index) << c.what;
    EXPECT_EQ(ReadFile(dir.Path(c.filesAt + ".BRD")), decoy.text) << c.what;
  }
  EXPECT_EQ(ReadFile(dir.Path("MSGS/OTHER.BRD")), fixture::ExpectedPack(bbs.bases[1]).text) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Names, BaseNameE2eTest,
    ::testing::Values(
        NameCase{"up", "..\\DECOY\\GENERAL", "DECOY/GENERAL", "holds \"..\"", "..\\DECOY\\GENERAL"},
        NameCase{"up, Unix", "../DECOY/GENERAL", "DECOY/GENERAL", "holds \"..\"", "../DECOY/GENERAL"},
        NameCase{"backslash", "SUB\\GENERAL", "MSGS/SUB/GENERAL", "holds a directory separator", "SUB\\GENERAL"},
        NameCase{"slash", "SUB/GENERAL", "MSGS/SUB/GENERAL", "holds a directory separator", "SUB/GENERAL"},
        NameCase{"drive", "D:GENERAL", "MSGS/D:GENERAL", "names a drive", "D:GENERAL"},
        NameCase{"NUL", std::string("GEN\0RAL", 7), "", "holds a NUL byte", "GEN\\x00RAL"},
        NameCase{"bell", "GEN\aRAL", "MSGS/GEN\aRAL", "holds a control byte", "GEN\\x07RAL"},
        NameCase{"line feed", "GEN\nRAL", "MSGS/GEN\nRAL", "holds a control byte", "GEN\\x0ARAL"},
        NameCase{"delete", "GEN\x7FRAL", "MSGS/GEN\x7FRAL", "holds a control byte", "GEN\\x7FRAL"}));

// A board's name may hold anything; in the log and on standard error its control
// bytes are written as \xHH, so that it can neither forge a line nor drive the
// terminal of whoever reads them.
TEST(BbsTextE2eTest, ControlBytesOfABoardsNameAreEscapedInTheLogAndOnStandardError) {
  fixture::TempDir dir;
  fixture::Bbs bbs;
  bbs.bases = {UnpackedBase("Gen\a\x1B[2J\r\n Base #9:  x", "GENERAL")};
  fixture::WriteBbs(dir.path(), bbs);
  fs::remove(dir.Path("MSGS/GENERAL.BRD"));  // a failing base, so that its line names it

  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "/L:vendol.log"});
  EXPECT_EQ(run.exitCode, 7) << run.output << run.errors;
  const std::string shown = "Gen\\x07\\x1B[2J\\x0D\\x0A Base #9:  x";
  EXPECT_NE(run.errors.find("vendol: base #0 \"" + shown + "\": Message base files not found."), std::string::npos)
      << run.errors;
  const std::string log = ReadFile(dir.Path("vendol.log"));
  EXPECT_NE(log.find(" Base #0:  \"" + shown + "\"\r\n"), std::string::npos) << log;
  EXPECT_EQ(log.find_first_of("\a\x1B"), std::string::npos) << log;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 07777;
}

// A new log is readable by the BBS's group and by nobody else, whatever the umask
// lets through; a reduced log keeps the mode of the log it replaces.
TEST(BbsTextE2eTest, TheLogIsMadeWithoutAccessForOthers) {
  fixture::TempDir dir;
  fixture::Bbs bbs;
  bbs.bases = {UnpackedBase("General", "GENERAL")};
  fixture::WriteBbs(dir.path(), bbs);
  const mode_t oldMask = ::umask(002);
  const e2e::RunOutput made = e2e::RunVendol(dir.path(), {"0", "/L:vendol.log"});
  EXPECT_EQ(made.exitCode, 0) << made.output << made.errors;
  EXPECT_EQ(ModeOf(dir.Path("vendol.log")), 0640u);

  fs::permissions(dir.Path("vendol.log"), fs::perms(0600));
  fixture::WriteFile(dir.Path("vendol.log"), ReadFile(dir.Path("vendol.log")) + std::string(3000, 'x') + "\r\n");
  const e2e::RunOutput reduced = e2e::RunVendol(dir.path(), {"0", "/L:vendol.log", "/S:1"});
  ::umask(oldMask);
  EXPECT_EQ(reduced.exitCode, 0) << reduced.output << reduced.errors;
  EXPECT_NE(ReadFile(dir.Path("vendol.log")).find(" Shrank log from "), std::string::npos);
  EXPECT_EQ(ModeOf(dir.Path("vendol.log")), 0600u);
}

}  // namespace
}  // namespace vendol
