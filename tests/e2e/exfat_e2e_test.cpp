// A BBS on a real exFAT, through FUSE, on a loop device: a file system that cannot
// swap two names, finds names without regard to case, keeps no birth time and
// numbers its files afresh at each mount. The pack there is the pack anywhere, the
// base's lower-case names stay, and a kill before any rename, swap, removal or
// sync, followed by a remount, leaves nothing for the next run but to finish.
// A node that reaches an old file after it lost its name to a rename keeps its
// post as well. Skipped, with the reason, where such a file system cannot be made
// and mounted (not root, no /dev/fuse, no exfat-fuse or exfatprogs).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/live_bbs.h"
#include "e2e/node_during_swap.h"
#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/node_post.h"

namespace vendol {
namespace {

// What a shell command printed, its last line feed dropped; empty when it failed.
std::string Output(const std::string& command) {
  std::string printed;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char block[256];
    for (size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) printed.append(block, n);
    if (::pclose(pipe) != 0) printed.clear();
  }
  if (!printed.empty() && printed.back() == '\n') printed.pop_back();
  return printed;
}

bool Succeeds(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// An exFAT image on a loop device, mounted for the BBS's user (nobody), so that a
// run started as root acts as that user.
class ExfatMount {
 public:
  // Empty when mounted; otherwise why not.
  std::string Make(const std::string& directory) {
    if (::geteuid() != 0) return "not root";
    if (::access("/dev/fuse", R_OK | W_OK) != 0) return "no /dev/fuse";
    for (const char* tool : {"mkfs.exfat", "mount.exfat-fuse", "losetup"}) {
      if (!Succeeds(std::string("command -v ") + tool)) return std::string(tool) + " is not installed";
    }
    image_ = directory + "/exfat.img";
    mount_ = directory + "/mnt";
    std::filesystem::create_directory(mount_);
    if (!Succeeds("truncate -s 64M " + image_ + " && mkfs.exfat " + image_)) return "mkfs.exfat failed";
    loop_ = Output("losetup -f --show " + image_);
    if (loop_.empty()) return "no loop device could be set up";
    return Mount() ? "" : "mount.exfat-fuse failed";
  }
  bool Mount() {
    mounted_ = Succeeds("mount.exfat-fuse -o uid=65534,gid=65534,umask=022 " + loop_ + " " + mount_);
    return mounted_;
  }
  bool Remount() { return Succeeds("umount " + mount_) && Mount(); }
  ~ExfatMount() {
    if (mounted_) (void)Succeeds("umount " + mount_);
    if (!loop_.empty()) (void)Succeeds("losetup -d " + loop_);
  }
  const std::string& path() const { return mount_; }

 private:
  std::string image_, mount_, loop_;
  bool mounted_ = false;
};

class ExfatE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = exfat_.Make(dir_.path()); !why.empty()) GTEST_SKIP() << "no exFAT here: " << why;
  }
  // A fresh BBS on the exFAT, its base's files in lower case unless `asGiven` (as BOARDS.DAT spells them).
  void FreshBbs(bool asGiven = false) {
    std::filesystem::remove_all(Bbs());
    fixture::Bbs bbs;
    bbs.bases = {base_};
    fixture::WriteBbs(Bbs(), bbs);
    if (asGiven) return;
    for (const auto& [upper, lower] : {std::pair{"GENERAL.MIX", "general.mix"}, {"GENERAL.BRD", "general.brd"}}) {
      std::filesystem::rename(Msgs(upper), Msgs(lower));
    }
  }
  std::string Bbs() const { return exfat_.path() + "/bbs"; }
  std::string Msgs(const std::string& name) const { return Bbs() + "/MSGS/" + name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Bbs() + "/MSGS")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The base packed, byte for byte as anywhere else, under its names as they were.
  void ExpectPacked(const std::string& where) {
    const e2e::Form packed = e2e::PackedForm(base_);
    EXPECT_EQ(Names(), (std::vector<std::string>{"general.brd", "general.mix"})) << where;
    EXPECT_EQ(fixture::ReadFile(Msgs("general.mix")), packed.mix) << where;
    EXPECT_EQ(fixture::ReadFile(Msgs("general.brd")), packed.brd) << where;
  }

  const fixture::Base base_ = fixture::MakeBase(
      "General", "GENERAL",
      {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("kept"), fixture::Msg("also gone", fixture::kDeleted)});
  fixture::TempDir dir_;
  ExfatMount exfat_;
};

TEST_F(ExfatE2eTest, APackIsThePackAnywhereAndKeepsTheNames) {
  FreshBbs();
  const e2e::RunOutput run = e2e::RunVendol(Bbs(), {"0"});
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  ExpectPacked("after the pack");
}

// Killed before the system call, counted from 1, that strace names.
TEST_F(ExfatE2eTest, AKillAnywhereInTheReplaceThenARemountLeaveNothingStuck) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  for (const char* call : {"renameat2:1", "renameat:1", "renameat:2", "unlinkat:1", "fsync:1", "fsync:2", "fsync:3",
                           "fsync:4", "fsync:5", "fsync:6", "fsync:7"}) {
    FreshBbs();
    const std::string name(call);
    const std::string inject =
        "inject=" + name.substr(0, name.find(':')) + ":signal=KILL:when=" + name.substr(name.find(':') + 1);
    (void)e2e::RunVendolUnderStrace(Bbs(), {"-f", "-o", "/dev/null", "-e", inject}, {"0"});
    ASSERT_TRUE(exfat_.Remount()) << "the exFAT could not be mounted again";
    const e2e::RunOutput next = e2e::RunVendol(Bbs(), {"0"});
    EXPECT_EQ(next.exitCode, 0) << "killed before " << call << ": " << next.output << next.errors;
    ExpectPacked(std::string("killed before ") + call + ", remounted, run again");
  }
}

// A node that opens the base while the new files are renamed over the old ones:
// the .MIX between the renames, or the .BRD found under its name before its
// rename and reached only after both (through a path resolved before the run, as
// FUSE lets a lookup and the open's lease check fall on either side of a rename).
// Its post is kept with every message, in the packed base or the old one.
TEST_F(ExfatE2eTest, ANodeOpeningTheBaseDuringTheRenamesKeepsItsPost) {
  const char* post = "posted through handles opened while the names were renamed";
  for (const e2e::SwapOpen& open :
       {e2e::kIndexFirstBetweenTheRenames, e2e::kTextFirstBetweenTheRenames, e2e::kResolvedTextAfterBothRenames,
        e2e::kResolvedTextLockedAfterBothRenames, e2e::kResolvedIndexAfterBothRenames}) {
    FreshBbs(true);  // as the node names them
    const e2e::Form old{fixture::ReadFile(Msgs("GENERAL.MIX")), fixture::ReadFile(Msgs("GENERAL.BRD"))};
    e2e::SwapNodeReport written;
    std::string errors;
    const int code = e2e::RunWithNodeDuringSwap(Bbs(), open, Msgs("GENERAL"), post, &written, &errors);
    ASSERT_GE(written.position, 0) << open.name << ": the node did not post; exit code " << code << ": " << errors;
    const e2e::Form after{fixture::ReadFile(Msgs("GENERAL.MIX")), fixture::ReadFile(Msgs("GENERAL.BRD"))};
    EXPECT_TRUE(e2e::PostKept(after, old, e2e::PackedForm(base_), code, fixture::NodePost{post, written.position}))
        << open.name << ": " << errors;
    EXPECT_EQ(errors.find("renamed over it"), std::string::npos) << open.name << ": " << errors;
  }
}

// Killed between the two renames, the BBS goes on with the packed index and the
// old .BRD; a node deletes the one message left and posts another, and the disk is
// mounted again before the next run. That run finishes the replace with both: the
// mark where the node made it, the post's text in the packed .BRD at its offset
// (after zeros that no record reaches), and the pack after drops the deleted one.
TEST_F(ExfatE2eTest, ADeletionAndAPostBetweenTheRenamesAreKeptAfterARemount) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  FreshBbs(true);
  const std::string oldBrd = fixture::ReadFile(Msgs("GENERAL.BRD"));
  (void)e2e::RunVendolUnderStrace(Bbs(), {"-f", "-o", "/dev/null", "-e", "inject=renameat:signal=KILL:when=2"},
                                  {"0"});
  const e2e::Form packed = e2e::PackedForm(base_);
  ASSERT_EQ(fixture::ReadFile(Msgs("GENERAL.MIX")), packed.mix) << "not killed between the renames";
  ASSERT_EQ(fixture::ReadFile(Msgs("GENERAL.BRD")), oldBrd);
  const fixture::NodePost post{"posted between the renames", static_cast<int64_t>(oldBrd.size())};
  std::string mix = packed.mix;
  mix[24] = static_cast<char>(mix[24] | fixture::kDeleted);  // "kept", as the node sees the base
  fixture::WriteFile(Msgs("GENERAL.BRD"), oldBrd + post.Message());
  fixture::WriteFile(Msgs("GENERAL.MIX"), mix + post.Record());
  ASSERT_TRUE(exfat_.Remount()) << "the exFAT could not be mounted again";
  const e2e::RunOutput next = e2e::RunVendol(Bbs(), {"9"});
  EXPECT_EQ(next.exitCode, 0) << next.output << next.errors;
  EXPECT_EQ(fixture::ReadFile(Msgs("GENERAL.MIX")), mix + post.Record());
  EXPECT_EQ(fixture::ReadFile(Msgs("GENERAL.BRD")),
            packed.brd + std::string(oldBrd.size() - packed.brd.size(), '\0') + post.Message());
  const e2e::RunOutput pack = e2e::RunVendol(Bbs(), {"0"});
  EXPECT_EQ(pack.exitCode, 0) << pack.output << pack.errors;
  const fixture::NodePost alone{post.text, 0};
  EXPECT_EQ(fixture::ReadFile(Msgs("GENERAL.MIX")), alone.Record());
  EXPECT_EQ(fixture::ReadFile(Msgs("GENERAL.BRD")), alone.Message());
  EXPECT_EQ(Names(), (std::vector<std::string>{"GENERAL.BRD", "GENERAL.MIX"}));
}

}  // namespace
}  // namespace vendol
