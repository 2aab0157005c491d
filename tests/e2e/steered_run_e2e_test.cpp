// Someone who may write the BBS's directories (a node's account, a door program)
// tries to steer a run into another user's files by changing a name at the very
// step where the run would act on it: right after a temporary file is made, between
// the look at a base's name and its open, between the look at the log's name and its
// open, right after the message directory was first reached. The file system seam
// makes the change at that step, on the real disk; the run goes on as the program
// would. The other user's file (a decoy of a user who is not the run's) keeps its
// bytes, owner and mode, and the base stays whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <ostream>
#include <string>

#include "e2e/program_in_child.h"
#include "e2e/node_attack.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"
#include "platform/files/forwarding_file_system.h"
#include "run/program.h"

namespace vendol {
namespace {

using fixture::Base;
using fixture::Bbs;
using fixture::kDeleted;
using fixture::MakeBase;
using fixture::Msg;
using fixture::ReadFile;

using e2e::kNode;
using e2e::kOther;

// The step at which the change is made: just before or just after the first call of
// a kind on a path ending as given.
enum class Call { Create, OpenExisting, Resolve, LockDirectory };
struct Step {
  Call call;
  std::string pathEnd;
  bool after;
};

class ChangedAtTheStep final : public ForwardingFileSystem {
 public:
  ChangedAtTheStep(Step step, std::function<void()> change) : step_(std::move(step)), change_(std::move(change)) {}

  IoResult Open(const std::string& path, OpenKind kind, int* fd) override {
    const bool create = kind == OpenKind::CreateFresh || kind == OpenKind::CreatePrivate;
    return At(create ? Call::Create : Call::OpenExisting, path, [&] { return inner().Open(path, kind, fd); });
  }
  IoResult ResolvePath(const std::string& path, std::string* resolved) override {
    return At(Call::Resolve, path, [&] { return inner().ResolvePath(path, resolved); });
  }
  IoResult LockDirectory(const std::string& dir, int* fd) override {
    return At(Call::LockDirectory, dir, [&] { return inner().LockDirectory(dir, fd); });
  }

 private:
  IoResult At(Call call, const std::string& path, const std::function<IoResult()>& forward) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const bool here = !done_ && call == step_.call && trimmed.size() >= step_.pathEnd.size() &&
                      trimmed.compare(trimmed.size() - step_.pathEnd.size(), step_.pathEnd.size(), step_.pathEnd) == 0;
    if (here && !step_.after) Change();
    const IoResult result = forward();
    if (here && step_.after) Change();
    return result;
  }
  void Change() {
    done_ = true;
    change_();
  }

  Step step_;
  std::function<void()> change_;
  bool done_ = false;
};


class SteeredRunE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the files of another user can only be made as root";
    base = MakeBase("General", "GENERAL", {Msg("one", kDeleted), Msg("two"), Msg("three", kDeleted), Msg("four")});
    Bbs bbs;
    bbs.bases.push_back(base);
    fixture::WriteBbs(dir.path(), bbs);
    for (const char* ext : {".MIX", ".BRD"}) ASSERT_EQ(::chmod(Msgs(std::string("GENERAL") + ext).c_str(), 0660), 0);
    ASSERT_EQ(::mkdir(dir.Path("decoy").c_str(), 0700), 0);
  }

  std::string Msgs(const std::string& name) const { return dir.Path("MSGS/" + name); }

  // A file of another user, readable by that user alone.
  std::string Decoy(const std::string& name, const std::string& bytes) {
    const std::string path = dir.Path("decoy/" + name);
    fixture::WriteFile(path, bytes);
    EXPECT_EQ(::chown(path.c_str(), kOther, kOther), 0);
    EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
    return path;
  }

  // What the node does: the name moved aside, a link of its own in its place.
  static void PutLink(const std::string& name, const std::string& target) {
    (void)::rename(name.c_str(), (name + ".moved").c_str());
    EXPECT_TRUE(e2e::LinkOfTheNode(target, name));
  }

  int Run(FileSystem& fs, std::vector<std::string> args) {
    return e2e::RunProgramInChild(dir.path(), fs, nullptr, [args](Platform& platform) {
      _exit(ExitStatus(RunProgram(platform, args)));
    });
  }

  void ExpectBaseWhole() {
    const fixture::BaseBytes now{ReadFile(Msgs("GENERAL.MIX")), ReadFile(Msgs("GENERAL.BRD"))};
    const fixture::PackedBytes packed = fixture::ExpectedPack(base);
    const bool untouched = now == fixture::BaseFileBytes(base);
    const bool done = now.index == packed.index && now.text == packed.text;
    EXPECT_TRUE(untouched || done) << "the base is neither as it was nor packed";
  }

  fixture::TempDir dir;
  Base base;
};

TEST_F(SteeredRunE2eTest, ATemporaryFileReplacedByALinkRightAfterItIsMadeLeavesTheLinksTargetAlone) {
  for (const char* temp : {"TEMP$$$$.IDX", "TEMP$$$$.MSG"}) {
    SCOPED_TRACE(temp);
    const std::string decoy = Decoy(std::string("secret") + temp, "another user's own bytes");
    const e2e::FileLook before = e2e::LookAt(decoy);
    const std::string name = Msgs(temp);
    ChangedAtTheStep fs({Call::Create, temp, true}, [&] { PutLink(name, decoy); });
    const int code = Run(fs, {"0"});
    EXPECT_EQ(e2e::LookAt(decoy), before) << "exit code " << code;
    ExpectBaseWhole();
    (void)::unlink(name.c_str());
    (void)::unlink((name + ".moved").c_str());
  }
}

TEST_F(SteeredRunE2eTest, TheLogsCopyReplacedByALinkRightAfterItIsMadeLeavesTheLinksTargetAlone) {
  std::string log;
  for (int i = 0; i < 40; ++i) log += std::string(79, '-') + "\r\n" + std::string(60, 'x') + "\r\n";
  fixture::WriteFile(dir.Path("vendol.log"), log);
  const std::string decoy = Decoy("secret", "another user's own bytes");
  const e2e::FileLook before = e2e::LookAt(decoy);
  const std::string name = dir.Path("LOGSIZE.$$$");
  ChangedAtTheStep fs({Call::Create, "LOGSIZE.$$$", true}, [&] { PutLink(name, decoy); });
  const int code = Run(fs, {"0", "/L:vendol.log", "/S:1"});
  EXPECT_EQ(e2e::LookAt(decoy), before) << "exit code " << code;
  ExpectBaseWhole();
}

TEST_F(SteeredRunE2eTest, ABaseNameTurnedIntoALinkBetweenItsLookAndItsOpenLeavesTheLinksTargetAlone) {
  // The other user's index; the node's own copy of the message file that goes with it.
  const Base other = MakeBase("Other", "GENERAL", {Msg("private", kDeleted), Msg("kept")});
  fixture::WriteBase(dir.Path("decoy"), other);
  ASSERT_EQ(::chown(dir.Path("decoy/GENERAL.MIX").c_str(), kOther, kOther), 0);
  ASSERT_EQ(::chown(dir.Path("decoy/GENERAL.BRD").c_str(), kNode, kNode), 0);
  const e2e::FileLook index = e2e::LookAt(dir.Path("decoy/GENERAL.MIX"));
  ChangedAtTheStep fs({Call::Resolve, "GENERAL.MIX", false}, [&] {
    PutLink(Msgs("GENERAL.MIX"), dir.Path("decoy/GENERAL.MIX"));
    PutLink(Msgs("GENERAL.BRD"), dir.Path("decoy/GENERAL.BRD"));
  });
  const int code = Run(fs, {"0"});
  EXPECT_EQ(e2e::LookAt(dir.Path("decoy/GENERAL.MIX")), index) << "exit code " << code;
}

TEST_F(SteeredRunE2eTest, TheLogsNameTurnedIntoALinkBetweenItsLookAndItsOpenLeavesTheLinksTargetAlone) {
  fixture::WriteFile(dir.Path("vendol.log"), std::string(79, '-') + "\r\n");
  const std::string decoy = Decoy("secret", "another user's own bytes\x1a and their end");
  const e2e::FileLook before = e2e::LookAt(decoy);
  ChangedAtTheStep fs({Call::OpenExisting, "vendol.log", false}, [&] { PutLink(dir.Path("vendol.log"), decoy); });
  const int code = Run(fs, {"0", "/L:vendol.log"});
  EXPECT_EQ(e2e::LookAt(decoy), before) << "exit code " << code;
  ExpectBaseWhole();
}

TEST_F(SteeredRunE2eTest, AMessageDirectoryTurnedIntoALinkAfterItIsFirstReachedLeavesTheOtherDirectoryAlone) {
  const Base other = MakeBase("Other", "GENERAL", {Msg("private", kDeleted), Msg("kept")});
  fixture::WriteBase(dir.Path("decoy"), other);
  const e2e::FileLook index = e2e::LookAt(dir.Path("decoy/GENERAL.MIX")), text = e2e::LookAt(dir.Path("decoy/GENERAL.BRD"));
  const std::string msgs = dir.Path("MSGS");
  ChangedAtTheStep fs({Call::LockDirectory, "MSGS", true}, [&] {
    ASSERT_EQ(::rename(msgs.c_str(), dir.Path("REAL").c_str()), 0);
    EXPECT_TRUE(e2e::LinkOfTheNode(dir.Path("decoy"), msgs));
  });
  const int code = Run(fs, {"0"});
  EXPECT_EQ(e2e::LookAt(dir.Path("decoy/GENERAL.MIX")), index) << "exit code " << code;
  EXPECT_EQ(e2e::LookAt(dir.Path("decoy/GENERAL.BRD")), text);
  EXPECT_FALSE(fixture::FileExists(dir.Path("decoy/TEMP$$$$.IDX")));
}

}  // namespace
}  // namespace vendol
