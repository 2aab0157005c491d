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

// The record a replace writes: the two files it replaces (absolute, links resolved)
// and the sizes of the two temporary files.
std::string RecordText(const std::string& mix, const std::string& brd, size_t mixSize, size_t brdSize) {
  return "VENDOL REPLACE 2\n" + mix + "\n" + brd + "\n" + std::to_string(mixSize) + "\n" + std::to_string(brdSize) +
         "\nEND\n";
}

std::string Canonical(const std::string& path) { return std::filesystem::weakly_canonical(path).string(); }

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
    record = RecordText(Canonical(Msgs("GENERAL.MIX")), Canonical(Msgs("GENERAL.BRD")), packed.index.size(),
                        packed.text.size());
  }
  std::string Msgs(const std::string& name) const { return dir.Path("MSGS/" + name); }
  void WriteRecord(const std::string& text) { WriteFile(Msgs("TEMP$$$$.RPL"), text); }
  e2e::RunOutput RunWithoutBases() { return e2e::RunVendol(dir.path(), {"9"}); }
  void ExpectBaseAsItWas() {
    EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), oldMix);
    EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), oldBrd);
  }

  fixture::TempDir dir;
  Base base;
  std::string oldMix, oldBrd;
  fixture::PackedBytes packed;
  std::string record;
};

constexpr char kFinished[] = "Finished the interrupted replace of GENERAL.MIX and GENERAL.BRD.";
constexpr char kUnable[] = "Unable to finish an interrupted replace in ";

TEST_F(RecoveryE2eTest, CrashBeforeTheFirstRenameIsRolledForward) {
  WriteFile(Msgs("TEMP$$$$.IDX"), packed.index);
  WriteFile(Msgs("TEMP$$$$.MSG"), packed.text);
  WriteRecord(record);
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
  WriteRecord(record);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"9", "/L:run.log"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), packed.text);
  EXPECT_NE(ReadFile(dir.Path("run.log")).find(std::string(" ") + kFinished + "\r\n"), std::string::npos);
}

TEST_F(RecoveryE2eTest, RecordsThatNeedNothingAreRemovedQuietly) {
  const std::string cases[] = {
      record,                           // both renames were done
      "VENDOL REPLACE 2\n/srv/A.MIX\n",  // cut short while written
      "",                               // cut short before its first byte
  };
  for (const std::string& text : cases) {
    if (&text != &cases[0]) {
      WriteFile(Msgs("TEMP$$$$.IDX"), packed.index);
      WriteFile(Msgs("TEMP$$$$.MSG"), packed.text);
    }
    WriteRecord(text);
    const e2e::RunOutput run = RunWithoutBases();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("interrupted replace"), std::string::npos) << run.output;
    ExpectBaseAsItWas();
    EXPECT_FALSE(fixture::FileExists(Msgs("TEMP$$$$.RPL")));
  }
}

// A record is followed only while everything matches it; otherwise the run stops
// before any base and leaves the record, the temporary files and the bases as they
// are for the operator.
TEST_F(RecoveryE2eTest, RecordsThatDoNotMatchAreLeftAlone) {
  fixture::TempDir elsewhere;
  WriteFile(elsewhere.Path("OTHER.MIX"), "keep me");
  WriteFile(elsewhere.Path("OTHER.BRD"), "keep me too");
  struct Case {
    const char* what;
    std::string record;
    bool withIndex;
  };
  const Case cases[] = {
      {"an index without its message file", record, true},
      {"temporary files of other sizes",
       RecordText(Canonical(Msgs("GENERAL.MIX")), Canonical(Msgs("GENERAL.BRD")), packed.index.size() + 25,
                  packed.text.size()),
       true},
      {"files that are no base's",
       RecordText(elsewhere.Path("OTHER.MIX"), elsewhere.Path("OTHER.BRD"), packed.index.size(), packed.text.size()),
       true},
      {"a record of another format", "VENDOL REPLACE 1\nGENERAL.MIX\nGENERAL.BRD\nEND\n", true},
      {"relative names", RecordText("GENERAL.MIX", "GENERAL.BRD", packed.index.size(), packed.text.size()), true},
  };
  for (const Case& c : cases) {
    WriteFile(Msgs("TEMP$$$$.IDX"), packed.index);
    if (&c == &cases[0]) {
      std::filesystem::remove(Msgs("TEMP$$$$.MSG"));
    } else {
      WriteFile(Msgs("TEMP$$$$.MSG"), packed.text);
    }
    WriteRecord(c.record);
    const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
    EXPECT_EQ(run.exitCode, 10) << c.what << run.output;
    EXPECT_NE(run.output.find(kUnable), std::string::npos) << c.what << run.output;
    ExpectBaseAsItWas();
    EXPECT_EQ(ReadFile(Msgs("TEMP$$$$.RPL")), c.record) << c.what;
    EXPECT_EQ(ReadFile(Msgs("TEMP$$$$.IDX")), packed.index) << c.what;
    EXPECT_EQ(ReadFile(elsewhere.Path("OTHER.MIX")), "keep me") << c.what;
    EXPECT_EQ(ReadFile(elsewhere.Path("OTHER.BRD")), "keep me too") << c.what;
  }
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
  WriteFile(dir.Path("MSGS/TEMP$$$$.RPL"), RecordText(Canonical(dir.Path("MSGS/SUB/GEN.MIX")),
                                                     Canonical(dir.Path("MSGS/SUB/GEN.BRD")), packed.index.size(),
                                                     packed.text.size()));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"9"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("Finished the interrupted replace of SUB/GEN.MIX and SUB/GEN.BRD."), std::string::npos)
      << run.output;
  EXPECT_EQ(ReadFile(dir.Path("MSGS/SUB/GEN.BRD")), packed.text);
  EXPECT_FALSE(fixture::FileExists(dir.Path("MSGS/TEMP$$$$.RPL")));
}

}  // namespace
}  // namespace vendol
