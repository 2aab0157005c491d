// A replace cut short by a crash is finished by the next run before any base.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"
#include "fixture/node_post.h"

namespace vendol {
namespace {

using fixture::Base;
using fixture::ReadFile;
using fixture::WriteFile;


// The record a replace writes: the two files it replaces (absolute, links resolved),
// then the new index, the new message file, the old index and the old message file,
// each by size, device and inode.
struct Identities {
  std::string newIndex, newText, oldIndex, oldText;
};
std::string RecordText(const std::string& mix, const std::string& brd, const Identities& ids) {
  return "VENDOL REPLACE 3\n" + mix + "\n" + brd + "\n" + ids.newIndex + "\n" + ids.newText + "\n" + ids.oldIndex +
         "\n" + ids.oldText + "\nEND\n";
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
    ids.oldIndex = fixture::FileIdentity(Msgs("GENERAL.MIX"));
    ids.oldText = fixture::FileIdentity(Msgs("GENERAL.BRD"));
  }
  std::string Msgs(const std::string& name) const { return dir.Path("MSGS/" + name); }
  // The pack's temporary files as it wrote them, known to the record.
  void WriteTempFiles() {
    WriteFile(Msgs("TEMP$$$$.IDX"), packed.index);
    WriteFile(Msgs("TEMP$$$$.MSG"), packed.text);
    ids.newIndex = fixture::FileIdentity(Msgs("TEMP$$$$.IDX"));
    ids.newText = fixture::FileIdentity(Msgs("TEMP$$$$.MSG"));
  }
  std::string Record() const {
    return RecordText(Canonical(Msgs("GENERAL.MIX")), Canonical(Msgs("GENERAL.BRD")), ids);
  }
  void WriteRecord(const std::string& text) { WriteFile(Msgs("TEMP$$$$.RPL"), text); }
  // The two names exchanged, as the replace's swap does.
  void Swap(const std::string& a, const std::string& b) const {
    std::filesystem::rename(Msgs(a), Msgs("SWAPPING"));
    std::filesystem::rename(Msgs(b), Msgs(a));
    std::filesystem::rename(Msgs("SWAPPING"), Msgs(b));
  }
  e2e::RunOutput RunWithoutBases() { return e2e::RunVendol(dir.path(), {"9"}); }
  void ExpectBaseAsItWas(const std::string& what = "") {
    EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), oldMix) << what;
    EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), oldBrd) << what;
  }
  void ExpectNoTempFiles(const std::string& what = "") {
    for (const char* name : {"TEMP$$$$.IDX", "TEMP$$$$.MSG", "TEMP$$$$.RPL"}) {
      EXPECT_FALSE(fixture::FileExists(Msgs(name))) << name << " " << what;
    }
  }

  fixture::TempDir dir;
  Base base;
  std::string oldMix, oldBrd;
  fixture::PackedBytes packed;
  Identities ids;
};

constexpr char kFinished[] = "Finished the interrupted replace of GENERAL.MIX and GENERAL.BRD.";
constexpr char kUnable[] = "Unable to finish an interrupted replace in ";

// Before the first swap nothing was put in place: the pack is dropped, and a post a
// node made to the old base since then is kept.
TEST_F(RecoveryE2eTest, CrashBeforeTheFirstSwapDropsThePackAndKeepsLaterPosts) {
  WriteTempFiles();
  WriteRecord(Record());
  oldBrd += "a post made after the crash";
  WriteFile(Msgs("GENERAL.BRD"), oldBrd);
  const e2e::RunOutput run = RunWithoutBases();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(run.output.find("interrupted replace"), std::string::npos) << run.output;
  ExpectBaseAsItWas();
  ExpectNoTempFiles();
}

// Between two swaps (or while they were undone) the old index lies under the
// temporary name: it is swapped back, and the base is whole and old again.
TEST_F(RecoveryE2eTest, CrashBetweenTheSwapsPutsTheOldFilesBack) {
  WriteTempFiles();
  std::filesystem::rename(Msgs("GENERAL.MIX"), Msgs("OLD.MIX"));
  std::filesystem::rename(Msgs("TEMP$$$$.IDX"), Msgs("GENERAL.MIX"));
  std::filesystem::rename(Msgs("OLD.MIX"), Msgs("TEMP$$$$.IDX"));
  WriteRecord(Record());
  const e2e::RunOutput run = RunWithoutBases();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  ExpectBaseAsItWas();
  ExpectNoTempFiles();
}

// A node that posts after both swaps adds to the new files: they are still the
// record's new files (the same files, grown), so the next run finishes the replace,
// keeps the post and packs normally.
TEST_F(RecoveryE2eTest, AKillAfterBothSwapsThenAPostKeepsThePost) {
  WriteTempFiles();
  Swap("GENERAL.MIX", "TEMP$$$$.IDX");
  Swap("GENERAL.BRD", "TEMP$$$$.MSG");
  WriteRecord(Record());
  fixture::NodePost post{"posted after the swaps"};
  post.position = static_cast<int64_t>(packed.text.size());
  WriteFile(Msgs("GENERAL.BRD"), packed.text + post.Message());
  WriteFile(Msgs("GENERAL.MIX"), packed.index + post.Record());
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(run.output.find(kUnable), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), packed.index + post.Record());
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), packed.text + post.Message());
  ExpectNoTempFiles();
}

// A node that posts between the swaps finds the new index and the old message
// file under the base names: its text goes after the old texts, and its record,
// pointing there, after the new records. The next run puts the old files back with
// that record after their own, so every record points at its own text and the
// post is kept.
TEST_F(RecoveryE2eTest, AKillBetweenTheSwapsThenAPostKeepsThePostWithTheOldFiles) {
  WriteTempFiles();
  Swap("GENERAL.MIX", "TEMP$$$$.IDX");
  WriteRecord(Record());
  fixture::NodePost post{"posted between the swaps"};
  post.position = static_cast<int64_t>(oldBrd.size());
  WriteFile(Msgs("GENERAL.BRD"), oldBrd + post.Message());
  WriteFile(Msgs("GENERAL.MIX"), packed.index + post.Record());
  const e2e::RunOutput run = RunWithoutBases();
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), oldMix + post.Record());
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), oldBrd + post.Message());
  ExpectNoTempFiles();
}

// Where the first new file replaced the old one by a rename (a file system that
// cannot swap names), the old index is gone: the second rename is made, onto the
// old message file exactly as the pack read it.
TEST_F(RecoveryE2eTest, CrashBetweenTheRenamesIsRolledForwardAndLogged) {
  WriteTempFiles();
  std::filesystem::rename(Msgs("TEMP$$$$.IDX"), Msgs("GENERAL.MIX"));
  WriteRecord(Record());
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"9", "/L:run.log"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(kFinished), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(Msgs("GENERAL.MIX")), packed.index);
  EXPECT_EQ(ReadFile(Msgs("GENERAL.BRD")), packed.text);
  EXPECT_NE(ReadFile(dir.Path("run.log")).find(std::string(" ") + kFinished + "\r\n"), std::string::npos);
  ExpectNoTempFiles();
}

TEST_F(RecoveryE2eTest, RecordsThatNeedNothingAreRemovedQuietly) {
  struct Case {
    const char* what;
    std::string record;
  };
  Identities done = ids;  // both swaps were made: the files in place are the new ones
  done.newIndex = ids.oldIndex;
  done.newText = ids.oldText;
  done.oldIndex = done.oldText = "1 1 1";
  const Case cases[] = {
      {"both swaps were done", RecordText(Canonical(Msgs("GENERAL.MIX")), Canonical(Msgs("GENERAL.BRD")), done)},
      {"cut short while written", "VENDOL REPLACE 3\n/srv/A.MIX\n"},
      {"cut short before its first byte", ""},
  };
  for (const Case& c : cases) {
    WriteTempFiles();
    WriteRecord(c.record);
    const e2e::RunOutput run = RunWithoutBases();
    EXPECT_EQ(run.exitCode, 0) << c.what << run.output;
    EXPECT_EQ(run.output.find("interrupted replace"), std::string::npos) << c.what << run.output;
    ExpectBaseAsItWas(c.what);
    EXPECT_FALSE(fixture::FileExists(Msgs("TEMP$$$$.RPL"))) << c.what;
  }
}

// A record is followed only while everything matches it; otherwise the run stops
// before any base and leaves the record, the temporary files and the bases as they
// are for the operator.
TEST_F(RecoveryE2eTest, RecordsThatDoNotMatchAreLeftAlone) {
  fixture::TempDir elsewhere;
  WriteFile(elsewhere.Path("OTHER.MIX"), "keep me");
  WriteFile(elsewhere.Path("OTHER.BRD"), "keep me too");
  WriteTempFiles();
  Identities strangers = ids;
  strangers.oldIndex = strangers.oldText = "7 7 7";
  Identities mixed = ids;  // a new index in place, and a message file written to since
  mixed.newIndex = ids.oldIndex;
  mixed.oldText = "1 " + ids.oldText.substr(ids.oldText.find(' ') + 1);
  struct Case {
    const char* what;
    std::string record;
  };
  const Case cases[] = {
      {"base files that are neither the old nor the new ones",
       RecordText(Canonical(Msgs("GENERAL.MIX")), Canonical(Msgs("GENERAL.BRD")), strangers)},
      {"a new index beside a message file that changed since the pack read it",
       RecordText(Canonical(Msgs("GENERAL.MIX")), Canonical(Msgs("GENERAL.BRD")), mixed)},
      {"files that are no base's", RecordText(elsewhere.Path("OTHER.MIX"), elsewhere.Path("OTHER.BRD"), ids)},
      {"a record of another format", "VENDOL REPLACE 2\nGENERAL.MIX\nGENERAL.BRD\n1\n1\nEND\n"},
      {"relative names", RecordText("GENERAL.MIX", "GENERAL.BRD", ids)},
  };
  for (const Case& c : cases) {
    WriteRecord(c.record);
    const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
    EXPECT_EQ(run.exitCode, 10) << c.what << run.output;
    EXPECT_NE(run.output.find(kUnable), std::string::npos) << c.what << run.output;
    ExpectBaseAsItWas(c.what);
    EXPECT_EQ(ReadFile(Msgs("TEMP$$$$.RPL")), c.record) << c.what;
    EXPECT_EQ(ReadFile(Msgs("TEMP$$$$.IDX")), packed.index) << c.what;
    EXPECT_EQ(ReadFile(elsewhere.Path("OTHER.MIX")), "keep me") << c.what;
    EXPECT_EQ(ReadFile(elsewhere.Path("OTHER.BRD")), "keep me too") << c.what;
  }
}

// A base's file name names files in the message directory, never a subdirectory:
// such a base is not packed, and a record that names its files is not followed.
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

TEST_F(SubdirectoryRecoveryE2eTest, IsNotPackedAndLeavesNoRecord) {
  const std::string mix = ReadFile(dir.Path("MSGS/SUB/GEN.MIX")), brd = ReadFile(dir.Path("MSGS/SUB/GEN.BRD"));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 11) << run.output;
  EXPECT_NE(run.errors.find("BOARDS.DAT names its files \"SUB/GEN\", which holds a directory separator"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(ReadFile(dir.Path("MSGS/SUB/GEN.MIX")), mix);
  EXPECT_EQ(ReadFile(dir.Path("MSGS/SUB/GEN.BRD")), brd);
  EXPECT_FALSE(fixture::FileExists(dir.Path("MSGS/TEMP$$$$.RPL")));
  EXPECT_FALSE(fixture::FileExists(dir.Path("MSGS/SUB/TEMP$$$$.RPL")));
}

TEST_F(SubdirectoryRecoveryE2eTest, ARecordThatNamesItsFilesIsNotFollowed) {
  Identities ids;
  ids.oldIndex = fixture::FileIdentity(dir.Path("MSGS/SUB/GEN.MIX"));
  ids.oldText = fixture::FileIdentity(dir.Path("MSGS/SUB/GEN.BRD"));
  const std::string oldText = ReadFile(dir.Path("MSGS/SUB/GEN.BRD"));
  WriteFile(dir.Path("MSGS/TEMP$$$$.IDX"), packed.index);
  ids.newIndex = fixture::FileIdentity(dir.Path("MSGS/TEMP$$$$.IDX"));
  std::filesystem::rename(dir.Path("MSGS/TEMP$$$$.IDX"), dir.Path("MSGS/SUB/GEN.MIX"));
  WriteFile(dir.Path("MSGS/TEMP$$$$.MSG"), packed.text);
  ids.newText = fixture::FileIdentity(dir.Path("MSGS/TEMP$$$$.MSG"));
  const std::string record = RecordText(Canonical(dir.Path("MSGS/SUB/GEN.MIX")),
                                        Canonical(dir.Path("MSGS/SUB/GEN.BRD")), ids);
  WriteFile(dir.Path("MSGS/TEMP$$$$.RPL"), record);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"9"});
  EXPECT_EQ(run.exitCode, 10) << run.output;
  EXPECT_NE(run.output.find("Unable to finish an interrupted replace"), std::string::npos) << run.output;
  EXPECT_EQ(ReadFile(dir.Path("MSGS/SUB/GEN.BRD")), oldText);
  EXPECT_EQ(ReadFile(dir.Path("MSGS/TEMP$$$$.MSG")), packed.text);
  EXPECT_EQ(ReadFile(dir.Path("MSGS/TEMP$$$$.RPL")), record);
}

}  // namespace
}  // namespace vendol
