// A node of a shared host, an account in the group of the BBS's user that may write
// the BBS's directories, flips a name the run uses between what is there and a link
// of its own to the BBS user's private files, again and again, while runs started as
// root (and so working as the BBS's user) go on. Those private files, which the node
// could neither read nor change, keep their bytes, owner and mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_binary.h"
#include "e2e/node_attack.h"
#include "fixture/bbs_fixture.h"
#include "fixture/host_users.h"

namespace vendol {
namespace {

namespace fs = std::filesystem;
using fixture::HostUser;
using fixture::ReadFile;


// What the node flips: a name below the BBS, and what of the BBS user's its link
// leads to.
struct Flip {
  const char* name;
  const char* flipped;
  const char* target;
  bool freshBase;  // the base is made anew before each run, so that each run packs it
  bool restore;    // the name is given back after each flip, else the link stays
};

void PrintTo(const Flip& flip, std::ostream* out) { *out << flip.name; }

// As the node: whatever is under `name` (not a link of its own) moved aside and a
// link of the node's to `target` put there, and where `restore` says so the name
// given back, from when `started` is made until `stop` exists. The count of flips is
// the exit code (at most 255).
int FlipUntilStopped(const Flip& flip, const std::string& name, const std::string& target,
                     const std::string& started, const std::string& stop) {
  const std::string aside = name + ".aside", link = name + ".link";
  fixture::WriteFile(started, "");
  int flips = 0;
  while (::access(stop.c_str(), F_OK) != 0) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    if (::rename(name.c_str(), aside.c_str()) != 0) continue;
    if (::symlink(target.c_str(), link.c_str()) == 0 && ::rename(link.c_str(), name.c_str()) == 0 && flips < 255) {
      ++flips;
    }
    if (!flip.restore) continue;
    std::this_thread::yield();
    (void)::unlink(name.c_str());
    (void)::rename(aside.c_str(), name.c_str());
    std::this_thread::yield();
  }
  return flips;
}

class NodeFlipsE2eTest : public ::testing::TestWithParam<Flip> {
 protected:
  void SetUp() override {
    if (const std::string why = fixture::HostUsers::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    bbsUser = users.Add("bbs");
    node = users.Add("node", {bbsUser});
    fixture::Bbs bbs;
    bbs.bases.push_back(base);
    fixture::WriteBbs(dir.path(), bbs);
    fs::create_directories(dir.Path("vault"));
    fixture::WriteBase(dir.Path("vault"), fixture::MakeBase("Private", "GENERAL",
                                                            {fixture::Msg("mine", fixture::kDeleted), fixture::Msg("x")}));
    fixture::WriteFile(dir.Path("vault/secret"), "the BBS user's own bytes");
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) Give(entry.path().string(), 0660);
    for (const char* directory : {"", "MSGS", "DATA"}) Give(dir.Path(directory), 0775);  // the nodes' group writes
    Give(dir.Path("vault"), 0700);
    for (const char* file : {"vault/secret", "vault/GENERAL.MIX", "vault/GENERAL.BRD"}) Give(dir.Path(file), 0600);
  }

  void Give(const std::string& path, mode_t mode) {
    ASSERT_EQ(::chown(path.c_str(), bbsUser.uid, bbsUser.gid), 0) << path;
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }

  void FreshBase() {
    fixture::WriteBase(dir.Path("MSGS"), base);
    for (const char* file : {"MSGS/GENERAL.MIX", "MSGS/GENERAL.BRD"}) Give(dir.Path(file), 0660);
  }

  fixture::TempDir dir;
  fixture::HostUsers users;
  HostUser bbsUser, node;
  // Big enough that its temporary files stay a while under their names.
  const fixture::Base base = [] {
    std::vector<fixture::Message> messages;
    for (int i = 0; i < 4000; ++i) {
      messages.push_back(fixture::Msg(std::string(200, static_cast<char>('a' + i % 26)), i % 3 == 0 ? fixture::kDeleted : 0));
    }
    return fixture::MakeBase("General", "GENERAL", messages);
  }();
};

constexpr int kRuns = 100;

TEST_P(NodeFlipsE2eTest, LeavesTheBbsUsersPrivateFilesAlone) {
  const Flip& flip = GetParam();
  const std::vector<std::string> kept = {"vault/secret", "vault/GENERAL.MIX", "vault/GENERAL.BRD"};
  std::vector<e2e::FileLook> before;
  for (const std::string& file : kept) before.push_back(e2e::LookAt(dir.Path(file)));
  const std::string name = dir.Path(flip.flipped), target = dir.Path(flip.target);
  const std::string started = dir.Path("started"), stop = dir.Path("stop");
  std::future<int> flipper = std::async(std::launch::async, [&] {
    return fixture::RunAs(node, [&] { return FlipUntilStopped(flip, name, target, started, stop); });
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fixture::FileExists(started) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 0; i < kRuns; ++i) {
    if (flip.freshBase) FreshBase();
    (void)e2e::RunVendol(dir.path(), {"0", "/L:vendol.log"});
  }
  fixture::WriteFile(stop, "");
  const int flips = flipper.get();
  EXPECT_GT(flips, 0) << "the node never flipped " << flip.flipped;
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(e2e::LookAt(dir.Path(kept[i])), before[i]) << kept[i];
}

INSTANTIATE_TEST_SUITE_P(Names, NodeFlipsE2eTest,
                         ::testing::Values(Flip{"temporaryIndex", "MSGS/TEMP$$$$.IDX", "vault/secret", true, false},
                                           Flip{"log", "vendol.log", "vault/secret", false, true},
                                           Flip{"messageDirectory", "MSGS", "vault", false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vendol
