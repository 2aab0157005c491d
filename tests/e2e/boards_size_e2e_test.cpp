// BOARDS.DAT whose size cannot be had once it is open: the run ends as for a
// BOARDS.DAT that cannot be read (exit code 5), tells the operator why, and leaves
// every base as it was, instead of taking the BBS for one without bases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "e2e/program_in_child.h"
#include "fixture/bbs_fixture.h"
#include "fixture/faulty_file_system.h"
#include "run/program.h"

namespace vendol::e2e {
namespace {

TEST(BoardsSizeE2eTest, AFailedSizeOfBoardsDatEndsTheRunAsAnUnreadableOne) {
  fixture::TempDir dir;
  fixture::Bbs bbs;
  bbs.bases = {fixture::MakeBase("General", "GENERAL", {fixture::Msg("a", fixture::kDeleted), fixture::Msg("b")})};
  fixture::WriteBbs(dir.path(), bbs);
  const std::string mix = fixture::ReadFile(dir.Path("MSGS/GENERAL.MIX"));
  fixture::FaultyFileSystem faulty;
  faulty.AddFault({fixture::FsOp::Size, "BOARDS.DAT", 0, 1});
  std::string notes;
  const int code = RunProgramInChild(dir.path(), faulty, &notes, [&](Platform& platform) {
    const ExitCode result = RunProgram(platform, {"="});
    fixture::WriteFile(dir.Path("notes.txt"), notes);
    _exit(ExitStatus(result));
  });
  EXPECT_EQ(code, 5);
  const std::string written = fixture::ReadFile(dir.Path("notes.txt"));
  EXPECT_NE(written.find("the size of BOARDS.DAT could not be had, so no base was started"), std::string::npos)
      << written;
  EXPECT_NE(written.find("BOARDS.DAT: size: "), std::string::npos) << written;
  EXPECT_EQ(fixture::ReadFile(dir.Path("MSGS/GENERAL.MIX")), mix);
}

}  // namespace
}  // namespace vendol::e2e
