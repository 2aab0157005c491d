// A replace cut short by a crash is finished by the next run before any base.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"

namespace vendol {
namespace {

using fixture::Base;
using fixture::ReadFile;
using fixture::WriteFile;

class RecoveryE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base.name = "General";
    base.fileName = "GENERAL";
    for (int i = 0; i < 6; ++i) {
      fixture::Message m;
      m.text = "text " + std::to_string(i);
      m.status = i % 2 == 0 ? fixture::kDeleted : 0;
      base.messages.push_back(m);
    }
    fixture::Bbs bbs;
    bbs.bases.push_back(base);
    fixture::WriteBbs(dir.path(), bbs);
    oldMix = ReadFile(Msgs("GENERAL.MIX"));
    oldBrd = ReadFile(Msgs("GENERAL.BRD"));
    packed = fixture::ExpectedPack(base);
  }
  std::string Msgs(const std::string& name) const { return dir.Path("MSGS/" + name); }
  void WriteRecord(const std::string& text) { WriteFile(Msgs("TEMP$$$$.RPL"), text); }
  e2e::RunOutput RunWithoutBases() { return e2e::RunVendol(dir.path(), {"9"}); }

  fixture::TempDir dir;
  Base base;
  std::string oldMix, oldBrd;
  fixture::PackedBytes packed;
};

constexpr char kRecord[] = "VENDOL REPLACE 1\nGENERAL.MIX\nGENERAL.BRD\nEND\n";
constexpr char kFinished[] = "Finished the interrupted replace of GENERAL.MIX and GENERAL.BRD.";

TEST_F(RecoveryE2eTest, CrashBeforeTheFirstRenameIsRolledForward) {
  WriteFile(Msgs("TEMP$$$$.IDX"), packed.index);
  WriteFile(Msgs("TEMP$$$$.MSG"), packed.text);
  WriteRecord(kRecord);
  const e2e::RunOutput run = RunWithoutBases();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(kFinished), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), packed.index);
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), packed.text);
  EXPECT_FALSE(fixture::FileExists(Msgs("TEMP$$$$.RPL")));
  EXPECT_FALSE(fixture::FileExists(Msgs("TEMP$$$$.MSG")));
}

TEST_F(RecoveryE2eTest, CrashBetweenTheRenamesIsRolledForwardAndLogged) {
  WriteFile(Msgs("GENERAL.MIX"), packed.index);  // the index was already renamed
  WriteFile(Msgs("TEMP$$$$.MSG"), packed.text);
  WriteRecord(kRecord);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"9", "/L:run.log"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), packed.text);
  EXPECT_NE(ReadFile(dir.Path("run.log")).find(std::string(" ") + kFinished + "\r\n"), std::string::npos);
}

TEST_F(RecoveryE2eTest, RecordsThatNeedNothingAreRemovedQuietly) {
  const std::string cases[] = {
      kRecord,                                                 // both renames were done
      "VENDOL REPLACE 1\nGENERAL.MIX\n",                       // cut short while written
      "VENDOL REPLACE 1\n../GENERAL.MIX\nGENERAL.BRD\nEND\n",  // names outside the directory
  };
  for (const std::string& record : cases) {
    WriteFile(Msgs("TEMP$$$$.IDX"), record == kRecord ? "" : packed.index);
    WriteFile(Msgs("TEMP$$$$.MSG"), record == kRecord ? "" : packed.text);
    if (record == kRecord) {
      ASSERT_EQ(::unlink(Msgs("TEMP$$$$.IDX").c_str()), 0);
      ASSERT_EQ(::unlink(Msgs("TEMP$$$$.MSG").c_str()), 0);
    }
    WriteRecord(record);
    const e2e::RunOutput run = RunWithoutBases();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("interrupted replace"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), oldMix);
    EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), oldBrd);
    EXPECT_FALSE(fixture::FileExists(Msgs("TEMP$$$$.RPL")));
  }
}

TEST_F(RecoveryE2eTest, AnIndexWithoutItsMessageFileStopsTheRun) {
  WriteFile(Msgs("TEMP$$$$.IDX"), packed.index);
  WriteRecord(kRecord);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 10) << run.output;
  EXPECT_NE(run.output.find("Unable to finish an interrupted replace in "), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), oldMix) << "no base is packed";
  EXPECT_TRUE(fixture::FileExists(Msgs("TEMP$$$$.RPL")));
}

// A base's file name may hold a subdirectory of the message directory.
class SubdirectoryRecoveryE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir.Path("MSGS/SUB"));
    base = fixture::MakeBase("Nested", "SUB/GEN", {fixture::Msg("one", fixture::kDeleted), fixture::Msg("two")});
    fixture::Bbs bbs;
    bbs.bases.push_back(base);
    fixture::WriteBbs(dir.path(), bbs);
    packed = fixture::ExpectedPack(base);
  }
  fixture::TempDir dir;
  Base base;
  fixture::PackedBytes packed;
};

TEST_F(SubdirectoryRecoveryE2eTest, PacksAndLeavesNoRecord) {
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(dir.Path("MSGS/SUB/GEN.MIX")), packed.index);
  EXPECT_EQ(ReadFile(dir.Path("MSGS/SUB/GEN.BRD")), packed.text);
  EXPECT_FALSE(fixture::FileExists(dir.Path("MSGS/TEMP$$$$.RPL")));
  EXPECT_FALSE(fixture::FileExists(dir.Path("MSGS/SUB/TEMP$$$$.RPL")));
}

TEST_F(SubdirectoryRecoveryE2eTest, CrashBetweenTheRenamesIsFoundBesideTheTemporaryFiles) {
  WriteFile(dir.Path("MSGS/SUB/GEN.MIX"), packed.index);
  WriteFile(dir.Path("MSGS/TEMP$$$$.MSG"), packed.text);
  WriteFile(dir.Path("MSGS/TEMP$$$$.RPL"), "VENDOL REPLACE 1\nSUB/GEN.MIX\nSUB/GEN.BRD\nEND\n");
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"9"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Finished the interrupted replace of SUB/GEN.MIX and SUB/GEN.BRD."), std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(dir.Path("MSGS/SUB/GEN.BRD")), packed.text);
  EXPECT_FALSE(fixture::FileExists(dir.Path("MSGS/TEMP$$$$.RPL")));
}

}  // namespace
}  // namespace vendol
