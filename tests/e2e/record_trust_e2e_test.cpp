// A replace record is followed only where this run's user wrote it and nobody else
// could. A node whose group may write the message directory can plant a record of
// its own (or a FIFO, or a link) that would have the run swap the node's file in as
// a base's .MIX; such a record is left where it is, with everything it names, and
// the run says why. The BBS here is a user's, its message directory writable by the
// group of a node; the runs are started as root and become the BBS's user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"
#include "fixture/host_users.h"

namespace vendol {
namespace {

namespace fs = std::filesystem;
using fixture::HostUser;
using fixture::ReadFile;
using fixture::WriteFile;

std::string RealPath(const std::string& path) { return fs::weakly_canonical(path).string(); }

class RecordTrustE2eTest : public ::testing::Test {
 public:
  void SetUp() override {
    if (const std::string why = fixture::HostUsers::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    bbsUser = users.Add("bbs");
    node = users.Add("node", {bbsUser});
    general = fixture::MakeBase("General", "GENERAL", {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("kept")});
    other = fixture::MakeBase("Other", "..\\D2\\OTHER", {fixture::Msg("theirs")});
    other.writeFiles = false;
    fixture::Bbs bbs;
    bbs.bases = {general, other};
    fixture::WriteBbs(dir.path(), bbs);
    fs::create_directories(Path("D2"));
    fixture::Base placed = other;
    placed.fileName = "OTHER";
    fixture::WriteBase(Path("D2"), placed);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) Give(entry.path().string(), bbsUser, 0660);
    Give(dir.path(), bbsUser, 0775);
    Give(Path("MSGS"), bbsUser, 0775);  // the nodes' group may write it
    Give(Path("D2"), bbsUser, 0755);    // theirs alone
    Give(Path("DATA"), bbsUser, 0775);
  }

 public:
  std::string Path(const std::string& relative) const { return dir.Path(relative); }
  void Give(const std::string& path, const HostUser& user, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), user.uid, user.gid), 0) << path;
    if (!fs::is_symlink(path)) {
      ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
  }
  // What a node leaves for the run: its own index under the temporary name, and a
  // record that says a replace of the base in `stem` (below the BBS) was cut short
  // after its message file was swapped, so that only the index is left to rename.
  std::string PlantReplace(const std::string& stem) {
    WriteFile(Path("MSGS/TEMP$$$$.IDX"), "the node's own index....");
    Give(Path("MSGS/TEMP$$$$.IDX"), node, 0644);
    const std::string mix = RealPath(Path(stem + ".MIX")), brd = RealPath(Path(stem + ".BRD"));
    return "VENDOL REPLACE 3\n" + mix + "\n" + brd + "\n" + fixture::FileIdentity(Path("MSGS/TEMP$$$$.IDX")) +
           "\n" + fixture::FileIdentity(brd) + "\n" + fixture::FileIdentity(mix) + "\n1 1 1\nEND\n";
  }

 public:
  fixture::TempDir dir;
  fixture::HostUsers users;
  HostUser bbsUser, node;
  fixture::Base general, other;
};

struct PlantedRecord {
  const char* what;
  const char* stem;  // the base the record names
  std::function<void(RecordTrustE2eTest&, const std::string& record)> plant;
  const char* why;
};

class PlantedRecordE2eTest : public RecordTrustE2eTest, public ::testing::WithParamInterface<PlantedRecord> {};

TEST_P(PlantedRecordE2eTest, IsLeftAloneWithWhatItNames) {
  const PlantedRecord& c = GetParam();
  const std::string record = PlantReplace(c.stem);
  c.plant(*this, record);
  const std::string mix = ReadFile(Path(std::string(c.stem) + ".MIX"));
  e2e::StartedRun started = e2e::StartVendol(dir.path(), {"0-1"});
  const e2e::RunOutput run = e2e::FinishVendol(started, std::chrono::seconds(60));
  EXPECT_FALSE(run.killed) << c.what;
  EXPECT_EQ(run.exitCode, 10) << c.what << run.output << run.errors;
  EXPECT_NE(run.output.find("Unable to finish an interrupted replace in "), std::string::npos) << c.what;
  EXPECT_NE(run.errors.find("/TEMP$$$$.RPL: trust: " + std::string(c.why)), std::string::npos) << c.what << run.errors;
  EXPECT_NE(run.errors.find("; a record is followed only where this run's user wrote it and nobody else could, so "
                            "nothing it names was touched\n"),
            std::string::npos)
      << c.what << run.errors;
  EXPECT_EQ(ReadFile(Path(std::string(c.stem) + ".MIX")), mix) << c.what;
  EXPECT_EQ(ReadFile(Path("MSGS/TEMP$$$$.IDX")), "the node's own index....") << c.what;
  EXPECT_TRUE(fs::exists(fs::symlink_status(Path("MSGS/TEMP$$$$.RPL")))) << c.what;
}

void AsFile(RecordTrustE2eTest& test, const std::string& record, const HostUser& owner, mode_t mode) {
  WriteFile(test.Path("MSGS/TEMP$$$$.RPL"), record);
  test.Give(test.Path("MSGS/TEMP$$$$.RPL"), owner, mode);
}

INSTANTIATE_TEST_SUITE_P(
    Records, PlantedRecordE2eTest,
    ::testing::Values(
        PlantedRecord{"the node's, for a base it may not write", "D2/OTHER",
                      [](RecordTrustE2eTest& bbs, const std::string& r) { AsFile(bbs, r, bbs.node, 0644); },
                      "owned by user"},
        PlantedRecord{"the node's, for a base of the message directory", "MSGS/GENERAL",
                      [](RecordTrustE2eTest& bbs, const std::string& r) { AsFile(bbs, r, bbs.node, 0644); },
                      "owned by user"},
        PlantedRecord{"the BBS user's, but writable by its group", "MSGS/GENERAL",
                      [](RecordTrustE2eTest& bbs, const std::string& r) { AsFile(bbs, r, bbs.bbsUser, 0660); },
                      "writable by others than its owner (mode 0660)"},
        PlantedRecord{"the BBS user's, naming another directory", "D2/OTHER",
                      [](RecordTrustE2eTest& bbs, const std::string& r) { AsFile(bbs, r, bbs.bbsUser, 0640); },
                      "it names files outside its directory"},
        PlantedRecord{"a link to a record of the BBS user's", "MSGS/GENERAL",
                      [](RecordTrustE2eTest& bbs, const std::string& r) {
                        AsFile(bbs, r, bbs.bbsUser, 0640);
                        fs::rename(bbs.Path("MSGS/TEMP$$$$.RPL"), bbs.Path("DATA/record"));
                        fs::create_symlink(bbs.Path("DATA/record"), bbs.Path("MSGS/TEMP$$$$.RPL"));
                        bbs.Give(bbs.Path("MSGS/TEMP$$$$.RPL"), bbs.bbsUser, 0);
                      },
                      "a symbolic link"},
        PlantedRecord{"a FIFO", "MSGS/GENERAL",
                      [](RecordTrustE2eTest& bbs, const std::string&) {
                        ASSERT_EQ(::mkfifo(bbs.Path("MSGS/TEMP$$$$.RPL").c_str(), 0600), 0);
                        bbs.Give(bbs.Path("MSGS/TEMP$$$$.RPL"), bbs.bbsUser, 0600);
                      },
                      "not a regular file"}));

// The run's own record passes in that same BBS: one that a run of the BBS's user
// left when it was killed between its two swaps is followed, and the base put
// together.
TEST_F(RecordTrustE2eTest, TheRunsOwnRecordIsFollowed) {
  const fixture::PackedBytes packed = fixture::ExpectedPack(general);
  const std::string mix = RealPath(Path("MSGS/GENERAL.MIX")), brd = RealPath(Path("MSGS/GENERAL.BRD"));
  const std::string oldIndex = fixture::FileIdentity(mix), oldText = fixture::FileIdentity(brd);
  WriteFile(Path("MSGS/TEMP$$$$.IDX"), packed.index);
  WriteFile(Path("MSGS/TEMP$$$$.MSG"), packed.text);
  const std::string newIndex = fixture::FileIdentity(Path("MSGS/TEMP$$$$.IDX"));
  const std::string newText = fixture::FileIdentity(Path("MSGS/TEMP$$$$.MSG"));
  fs::rename(Path("MSGS/TEMP$$$$.MSG"), brd);
  AsFile(*this, "VENDOL REPLACE 3\n" + mix + "\n" + brd + "\n" + newIndex + "\n" + newText + "\n" + oldIndex + "\n" +
                    oldText + "\nEND\n",
         bbsUser, 0640);
  Give(Path("MSGS/TEMP$$$$.IDX"), bbsUser, 0660);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"9"});
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find("Finished the interrupted replace of GENERAL.MIX and GENERAL.BRD."), std::string::npos)
      << run.output << run.errors;
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.MIX")), packed.index);
  EXPECT_FALSE(fs::exists(Path("MSGS/TEMP$$$$.RPL")));
}

// The record a run writes is its own user's and writable by nobody else, whatever
// the umask lets through: the next run of that user can trust it.
TEST_F(RecordTrustE2eTest, TheRecordARunWritesCanBeTrusted) {
  const mode_t oldMask = ::umask(002);
  const std::string trace = Path("DATA/trace");
  const e2e::RunOutput run = e2e::RunVendolUnderStrace(
      dir.path(), {"-f", "-qq", "-o", trace, "-e", "trace=openat", "-e", "status=successful"}, {"0"});
  ::umask(oldMask);
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  std::istringstream calls(ReadFile(trace));
  std::string line, made;
  while (std::getline(calls, line)) {
    if (line.find("TEMP$$$$.RPL\"") != std::string::npos && line.find("O_CREAT") != std::string::npos) made = line;
  }
  EXPECT_NE(made.find(", 0640)"), std::string::npos) << made;
}

}  // namespace
}  // namespace vendol
