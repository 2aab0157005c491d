// --min-gain as the real binary applies it: a base whose pack would free less than
// the minimum is left as it is and said to be, one that frees as much or more is
// packed, and bad messages found under /F still have their base packed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"
#include "fixture/host_users.h"

namespace vendol {
namespace {

using fixture::Base;
using fixture::Bbs;
using fixture::MakeBase;
using fixture::Msg;
using fixture::ReadFile;

// One deleted message of 1679 bytes of text: with its header (344) and its index
// record (25) the pack frees exactly 2048 bytes, 2 KB.
Base TwoKilobyteBase() {
  return MakeBase("Gain", "GAIN", {Msg("kept"), Msg(std::string(1679, 'd'), fixture::kDeleted), Msg("also")});
}

struct MinGainCase {
  const char* label;
  std::vector<std::string> args;
  bool badMessage;  // the kept first message's header lies past the end of the file
  bool packed;
  int exitCode = 0;
};

class MinGainE2eTest : public ::testing::TestWithParam<MinGainCase> {
 protected:
  std::string Msgs(const std::string& name) const { return dir.Path("MSGS/" + name); }
  fixture::TempDir dir;
};

TEST_P(MinGainE2eTest, LeavesAloneOnlyWhatFreesLessThanTheMinimum) {
  Base base = TwoKilobyteBase();
  if (GetParam().badMessage) base.messages[0].headerPos = 900000;
  Bbs bbs;
  bbs.bases.push_back(base);
  fixture::WriteBbs(dir.path(), bbs);
  const std::string mix = ReadFile(Msgs("GAIN.MIX"));
  const std::string brd = ReadFile(Msgs("GAIN.BRD"));
  std::vector<std::string> args = GetParam().args;
  args.push_back("/L:pack.log");

  const e2e::RunOutput dry = e2e::RunVendol(dir.path(), [&] {
    std::vector<std::string> withDry = args;
    withDry.push_back("--dry-run");
    return withDry;
  }());
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output << run.errors;
  EXPECT_EQ(dry.exitCode, GetParam().exitCode) << dry.output << dry.errors;
  const std::string log = ReadFile(dir.Path("pack.log"));
  if (GetParam().packed) {
    EXPECT_NE(ReadFile(Msgs("GAIN.BRD")), brd);
    EXPECT_NE(log.find(" Removed "), std::string::npos) << log;
    if (!GetParam().badMessage) {
      EXPECT_EQ(ReadFile(Msgs("GAIN.BRD")).size() + ReadFile(Msgs("GAIN.MIX")).size() + 2048,
                brd.size() + mix.size());
      EXPECT_NE(dry.output.find("; packed, freeing 2048 bytes"), std::string::npos) << dry.output;
    }
  } else {
    EXPECT_EQ(ReadFile(Msgs("GAIN.MIX")), mix);
    EXPECT_EQ(ReadFile(Msgs("GAIN.BRD")), brd);
    EXPECT_NE(log.find("  Left alone: packing would free only 2048 bytes.\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find(" Removed "), std::string::npos) << log;
    EXPECT_NE(dry.output.find("; left alone: packing frees 2048 bytes, less than --min-gain=3"), std::string::npos)
        << dry.output;
  }
}

const MinGainCase kMinGainCases[] = {
    {"BelowTheGain", {"0", "--min-gain=1"}, false, true},
    {"AtTheGain", {"0", "--min-gain=2"}, false, true},
    {"AboveTheGain", {"0", "--min-gain=3"}, false, false},
    {"NoMinimum", {"0"}, false, true},
    {"AboveTheGainWithCheck", {"0", "/F", "--MIN-GAIN=3"}, false, false},
    // The check marks the bad message, which forces the pack: the base then frees
    // 2048 bytes and the bad message's record besides.
    {"BadMessagesForceThePack", {"0", "/F", "--min-gain=3"}, true, true},
    // The pack fails on the bad message, the repair marks it, and the base tried
    // again is packed, as the repair was made for it; the first error's code stays.
    {"ARepairedBaseIsPackedOnItsSecondTry", {"0", "/A", "--min-gain=3"}, true, true, 10},
};

INSTANTIATE_TEST_SUITE_P(Minimums, MinGainE2eTest, ::testing::ValuesIn(kMinGainCases),
                         [](const ::testing::TestParamInfo<MinGainCase>& gain) { return gain.param.label; });

TEST(MinGainOptionE2eTest, AnInvalidMinimumEndsTheRunBeforeAnythingIsTouched) {
  fixture::TempDir dir;
  Bbs bbs;
  bbs.bases.push_back(TwoKilobyteBase());
  fixture::WriteBbs(dir.path(), bbs);
  const std::string brd = ReadFile(dir.Path("MSGS/GAIN.BRD"));
  for (const char* value : {"--min-gain=", "--min-gain=-1", "--min-gain=12k", "--min-gain=4194304"}) {
    const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", value, "/L:pack.log"});
    EXPECT_EQ(run.exitCode, 16) << value << run.output;
    EXPECT_NE(run.errors.find(std::string("vendol: invalid ") + value + ": --min-gain takes"), std::string::npos)
        << run.errors;
    EXPECT_FALSE(fixture::FileExists(dir.Path("pack.log"))) << value;
    EXPECT_EQ(ReadFile(dir.Path("MSGS/GAIN.BRD")), brd) << value;
  }
}

// Started as root, the value is judged before the run takes anyone's identity, so
// nothing of the BBS is even looked at for it.
TEST(MinGainOptionE2eTest, AnInvalidMinimumEndsARootRunBeforeItTakesAnIdentity) {
  if (const std::string why = fixture::HostUsers::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  fixture::HostUsers users;
  const fixture::HostUser owner = users.Add("gain");
  ASSERT_NE(owner.uid, 0u);
  fixture::TempDir dir;
  Bbs bbs;
  bbs.bases.push_back(TwoKilobyteBase());
  fixture::WriteBbs(dir.path(), bbs);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), owner.uid, owner.gid), 0) << entry.path();
  }
  ASSERT_EQ(::chown(dir.path().c_str(), owner.uid, owner.gid), 0);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "--min-gain=x"});
  EXPECT_EQ(run.exitCode, 16) << run.output << run.errors;
  EXPECT_NE(run.errors.find("vendol: invalid --min-gain=x: --min-gain takes"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("started as root"), std::string::npos) << run.errors;
}

}  // namespace
}  // namespace vendol
