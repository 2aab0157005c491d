// Started as root, the run acts as a user of the BBS or not at all: the user
// --user=NAME names, else the owner of the BBS directory, else the owner of the
// message directory, else root where nobody else may change the BBS; otherwise it
// refuses, having opened nothing. It never keeps
// root's group for another user, and it checks the change once made. Every run
// here is the real binary in a child; the users are throwaway accounts.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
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

struct Owner {
  uid_t uid;
  gid_t gid;
};

Owner OwnerOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
  return {st.st_uid, st.st_gid};
}

class RootIdentityE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = fixture::HostUsers::Unavailable(); !why.empty()) GTEST_SKIP() << why;
    base = fixture::MakeBase("General", "GENERAL", {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("kept")});
    fixture::Bbs bbs;
    bbs.bases = {base};
    fixture::WriteBbs(dir.path(), bbs);
    fs::permissions(dir.path(), fs::perms(0755));
    before = fixture::BaseFileBytes(base);
  }
  std::string Path(const std::string& relative) const { return dir.Path(relative); }
  std::string Shown() const { return fs::canonical(dir.path()).string(); }
  // Gives the BBS's files (not the BBS directory itself) to uid:gid, writable by the group.
  void GiveFiles(uid_t uid, gid_t gid) {
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0) << entry.path();
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0775) : fs::perms(0660));
    }
  }
  void GiveDirectory(uid_t uid, gid_t gid) { ASSERT_EQ(::chown(dir.path().c_str(), uid, gid), 0); }
  void ExpectUntouched(const e2e::RunOutput& run) {
    EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.MIX")), before.index) << run.errors;
    EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.BRD")), before.text) << run.errors;
    EXPECT_FALSE(fixture::FileExists(Path("MSGS/vendol.log"))) << run.errors;
  }
  std::string Acting(const HostUser& user, const std::string& why) const {
    return "vendol: started as root: running as user " + user.name + " (uid " + std::to_string(user.uid) +
           ", gid " + std::to_string(user.gid) + "), " + why +
           ", so that nothing the BBS names is opened with root's rights; no action needed\n";
  }

  fixture::TempDir dir;
  fixture::HostUsers users;
  fixture::Base base;
  fixture::BaseBytes before;
};

const std::vector<std::string> kLogged = {"0", "/L:MSGS/vendol.log"};

// /srv/bbs is root's, its files the BBS's user's: the run becomes that user, the
// owner of the message directory, and what it makes is that user's.
TEST_F(RootIdentityE2eTest, OverARootDirectoryItBecomesTheOwnerOfTheMessageDirectory) {
  const HostUser bbs = users.Add("bbs");
  GiveFiles(bbs.uid, bbs.gid);
  fs::permissions(Path("STATUS.DAT"), fs::perms(0640));  // only its owner may say where the messages are
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), kLogged);
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors.rfind(Acting(bbs, "the owner of the message directory " + Shown() + "/MSGS (root owns " +
                                             Shown() + ")"),
                             0),
            0u)
      << run.errors;
  EXPECT_EQ(OwnerOf(Path("MSGS/vendol.log")).uid, bbs.uid);
  EXPECT_EQ(OwnerOf(Path("MSGS/vendol.log")).gid, bbs.gid);
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.BRD")), fixture::ExpectedPack(base).text);
}

// STATUS.DAT decides whose the run becomes, so it is believed only where nobody but
// root and the owner of the message directory it names may change it. Here a node
// of the BBS's group points it at another user's private directory: the run must
// not become that user.
TEST_F(RootIdentityE2eTest, AStatusDatANodeMayWriteChoosesNobody) {
  const HostUser bbs = users.Add("bbs");
  const HostUser node = users.Add("node", {bbs});
  const HostUser victim = users.Add("victim");
  GiveFiles(bbs.uid, bbs.gid);  // STATUS.DAT bbs:bbs, mode 0660: the nodes may write it
  fs::create_directory(Path("vict"));
  fixture::WriteBase(Path("vict"), base);
  for (const char* name : {"vict/GENERAL.MIX", "vict/GENERAL.BRD", "vict"}) {
    ASSERT_EQ(::chown(Path(name).c_str(), victim.uid, victim.gid), 0);
  }
  fs::permissions(Path("vict"), fs::perms(0700));
  const std::string status = fixture::StatusRecordBytes(Path("DATA") + "/", Path("vict") + "/");
  const std::string statusPath = Path("STATUS.DAT");
  ASSERT_EQ(fixture::RunAs(node,
                           [&] {
                             std::ofstream out(statusPath, std::ios::binary | std::ios::trunc);
                             out << status;
                             return out.good() ? 0 : 1;
                           }),
            0);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), kLogged);
  EXPECT_EQ(run.exitCode, 3) << run.output << run.errors;
  EXPECT_EQ(run.errors, "vendol: started as root in " + Shown() + ", which root owns, and its message directory " +
                            Shown() + "/vict is user " + victim.name + "'s, but others than root and that user may "
                            "change STATUS.DAT (uid " + std::to_string(bbs.uid) + ", mode 0660), which names it, "
                            "so there is no user of the BBS to act as; nothing was opened. Run Vendol as the BBS's "
                            "user, or name the user to act as with --user=NAME\n");
  EXPECT_EQ(ReadFile(Path("vict/GENERAL.MIX")), before.index) << run.errors;
  EXPECT_EQ(ReadFile(Path("vict/GENERAL.BRD")), before.text) << run.errors;
  EXPECT_FALSE(fixture::FileExists(Path("vict/vendol.log")));
}

// The message directory's owner is read from the directory the walk reaches, which
// follows no link of another user: a node's link at the message path (in a
// directory of the node's) to another user's private directory does not make the
// run that user.
TEST_F(RootIdentityE2eTest, ALinkOfANodeAtTheMessagePathChoosesNobody) {
  const HostUser bbs = users.Add("bbs");
  const HostUser node = users.Add("node", {bbs});
  const HostUser victim = users.Add("victim");
  GiveFiles(bbs.uid, bbs.gid);
  fs::permissions(Path("STATUS.DAT"), fs::perms(0644));
  ASSERT_EQ(::chown(Path("STATUS.DAT").c_str(), 0, 0), 0);
  fs::create_directory(Path("NODE"));
  ASSERT_EQ(::chown(Path("NODE").c_str(), node.uid, node.gid), 0);
  fs::create_directory(Path("vict"));
  ASSERT_EQ(::chown(Path("vict").c_str(), victim.uid, victim.gid), 0);
  fs::permissions(Path("vict"), fs::perms(0700));
  const std::string link = Path("NODE/MSGS");
  const std::string target = Path("vict");
  ASSERT_EQ(fixture::RunAs(node, [&] { return ::symlink(target.c_str(), link.c_str()) == 0 ? 0 : 1; }), 0);
  fixture::WriteFile(Path("STATUS.DAT"), fixture::StatusRecordBytes(Path("DATA") + "/", link + "/"));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), kLogged);
  EXPECT_EQ(run.exitCode, 3) << run.output << run.errors;
  EXPECT_EQ(run.errors.rfind("vendol: started as root in " + Shown() + ", which root owns, and its message "
                             "directory " + Shown() + "/NODE/MSGS cannot be examined safely (",
                             0),
            0u)
      << run.errors;
  ExpectUntouched(run);
}

// Where root would stay root because nobody else may change the BBS, the /L: log's
// directory counts too: a log in a directory others may write is not written as root.
TEST_F(RootIdentityE2eTest, OverABbsOfRootsAloneALogDirectoryOthersMayWriteRefuses) {
  fs::create_directory(Path("LOGS"));
  fs::permissions(Path("LOGS"), fs::perms(0777));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "/L:LOGS/vendol.log"});
  EXPECT_EQ(run.exitCode, 3) << run.output << run.errors;
  EXPECT_EQ(run.errors, "vendol: started as root in " + Shown() + ", which root owns, and no user owns its "
                        "message directory, but others than root may write " + Shown() + "/LOGS (uid 0, mode 0777), "
                        "so there is no user of the BBS to act as; nothing was opened. Run Vendol as the BBS's user, "
                        "or name the user to act as with --user=NAME\n");
  EXPECT_FALSE(fixture::FileExists(Path("LOGS/vendol.log")));
  ExpectUntouched(run);
}

// What root walked to before the change is not the user's way in: a data
// directory of the BBS's user below a directory only root may enter is as far out
// of the user's reach after the change as it ever was.
TEST_F(RootIdentityE2eTest, WhatRootWalkedToIsNotReachedAsTheUser) {
  const HostUser bbs = users.Add("bbs");
  fixture::WriteFile(Path("STATUS.DAT"), fixture::StatusRecordBytes(Path("PRIV/DATA") + "/", Path("MSGS") + "/"));
  GiveFiles(bbs.uid, bbs.gid);
  fs::permissions(Path("STATUS.DAT"), fs::perms(0640));
  fs::create_directory(Path("PRIV"));
  fs::permissions(Path("PRIV"), fs::perms(0700));
  fs::rename(Path("DATA"), Path("PRIV/DATA"));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.errors.rfind("vendol: started as root: running as user " + bbs.name, 0), 0u) << run.errors;
  EXPECT_EQ(run.exitCode, 5) << run.output << run.errors;
  EXPECT_NE(run.output.find("Error reading BOARDS.DAT.  Program aborted!"), std::string::npos) << run.output;
  EXPECT_NE(run.errors.find("/PRIV/DATA/BOARDS.DAT: open: Permission denied"), std::string::npos) << run.errors;
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.MIX")), before.index) << run.output << run.errors;
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.BRD")), before.text) << run.output << run.errors;
}

// Everything root's, but a node's group may write the message directory: no user
// of the BBS to act as, so the run refuses, opening nothing, and says how to run it.
TEST_F(RootIdentityE2eTest, OverARootBbsThatOthersMayChangeItRefuses) {
  fs::permissions(Path("MSGS"), fs::perms(0775));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), kLogged);
  EXPECT_EQ(run.exitCode, 3) << run.output << run.errors;
  EXPECT_EQ(run.errors, "vendol: started as root in " + Shown() + ", which root owns, and no user owns its "
                        "message directory, but others than root may write " + Shown() + "/MSGS (uid 0, mode 0775), "
                        "so there is no user of the BBS to act as; nothing was opened. Run Vendol as the BBS's user, "
                        "or name the user to act as with --user=NAME\n");
  EXPECT_NE(run.output.find("Exiting with errorlevel 3."), std::string::npos) << run.output;
  ExpectUntouched(run);
}

// An administrator's own BBS, root's alone (nobody else may write its directories
// or STATUS.DAT): nobody can steer the run, which works as root, as ever.
TEST_F(RootIdentityE2eTest, OverABbsOfRootsAloneItStaysRoot) {
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), kLogged);
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(OwnerOf(Path("MSGS/vendol.log")).uid, 0u);
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.BRD")), fixture::ExpectedPack(base).text);
}

// The BBS directory is one user's, its files another's: the owner of the directory
// cannot open STATUS.DAT, which the hint says and names its owner; --user=NAME
// names the user to act as instead.
TEST_F(RootIdentityE2eTest, UserNamesTheUserToActAs) {
  const HostUser bbs = users.Add("bbs");
  const HostUser other = users.Add("other");
  GiveFiles(bbs.uid, bbs.gid);
  GiveDirectory(other.uid, other.gid);

  const e2e::RunOutput owner = e2e::RunVendol(dir.path(), kLogged);
  EXPECT_EQ(owner.exitCode, 3) << owner.output << owner.errors;
  EXPECT_EQ(owner.errors.rfind("vendol: started as root: running as user " + other.name, 0), 0u) << owner.errors;
  EXPECT_NE(owner.errors.find("; but this user may not open STATUS.DAT (see below)\n"), std::string::npos)
      << owner.errors;
  EXPECT_NE(owner.errors.find("vendol: hint: " + Shown() + "/STATUS.DAT belongs to user " + bbs.name + " (uid " +
                              std::to_string(bbs.uid) + "), and this run acts as user " + other.name),
            std::string::npos)
      << owner.errors;
  EXPECT_NE(owner.errors.find("(started as root: --user=" + bbs.name + ")"), std::string::npos) << owner.errors;
  EXPECT_EQ(owner.errors.find("no action needed"), std::string::npos) << owner.errors;
  ExpectUntouched(owner);

  const e2e::RunOutput named = e2e::RunVendol(dir.path(), {"0", "--user=" + bbs.name, "/L:MSGS/vendol.log"});
  EXPECT_EQ(named.exitCode, 0) << named.output << named.errors;
  EXPECT_EQ(named.errors, Acting(bbs, "as --user=" + bbs.name + " asks"));
  EXPECT_EQ(OwnerOf(Path("MSGS/vendol.log")).uid, bbs.uid);
  EXPECT_EQ(named.output.find("Invalid command line parameter"), std::string::npos) << named.output;
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.BRD")), fixture::ExpectedPack(base).text);
}

// A user the system does not know, named by --user: refused before anything.
TEST_F(RootIdentityE2eTest, AnUnknownUserIsRefused) {
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "--user=vtnosuchuser", "/L:MSGS/vendol.log"});
  EXPECT_EQ(run.exitCode, 3) << run.output << run.errors;
  EXPECT_EQ(run.errors.rfind("vendol: --user=vtnosuchuser: the system knows no such user; nothing was opened.", 0),
            0u)
      << run.errors;
  ExpectUntouched(run);
}

// An owner without an entry in the user database: the run takes its uid with the
// directory's group, or refuses where that group is root's; never gid 0.
TEST_F(RootIdentityE2eTest, AnOwnerWithoutAnEntryNeverGetsRootsGroup) {
  const HostUser bbs = users.Add("bbs");
  uid_t stranger = 61000 + static_cast<uid_t>(::getpid() % 4000);
  while (::getpwuid(stranger) != nullptr) ++stranger;
  GiveFiles(stranger, bbs.gid);
  GiveDirectory(stranger, 0);
  const e2e::RunOutput refused = e2e::RunVendol(dir.path(), kLogged);
  EXPECT_EQ(refused.exitCode, 3) << refused.output << refused.errors;
  EXPECT_EQ(refused.errors, "vendol: started as root, and the user to act as (uid " + std::to_string(stranger) +
                                ", the owner of " + Shown() + ") would keep root's group (gid 0); nothing was "
                                "opened. Run Vendol as the BBS's user, or name the user to act as with "
                                "--user=NAME\n");
  ExpectUntouched(refused);

  GiveDirectory(stranger, bbs.gid);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), kLogged);
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors.rfind("vendol: started as root: running as user (uid " + std::to_string(stranger) + ", gid " +
                                 std::to_string(bbs.gid) + "), the owner of " + Shown(),
                             0),
            0u)
      << run.errors;
  EXPECT_EQ(OwnerOf(Path("MSGS/vendol.log")).uid, stranger);
  EXPECT_EQ(OwnerOf(Path("MSGS/vendol.log")).gid, bbs.gid);
}

// The change is checked once made: a step the system reported done but did not
// make (strace stands in for it) ends the run before anything is opened.
struct UnmadeStep {
  const char* call;
  const char* found;
};

class UnmadeStepE2eTest : public RootIdentityE2eTest, public ::testing::WithParamInterface<UnmadeStep> {};

TEST_P(UnmadeStepE2eTest, AChangeNotMadeAsAskedEndsTheRun) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const HostUser bbs = users.Add("bbs");
  GiveFiles(bbs.uid, bbs.gid);
  GiveDirectory(bbs.uid, bbs.gid);
  const std::string call = GetParam().call;
  const e2e::RunOutput run = e2e::RunVendolUnderStrace(
      dir.path(), {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e", "inject=" + call + ":retval=0"},
      kLogged);
  EXPECT_EQ(run.exitCode, 3) << run.output << run.errors;
  EXPECT_NE(run.errors.find("started as root, but could not take the identity of user " + bbs.name + " (uid " +
                            std::to_string(bbs.uid) + ", the owner of " + Shown() + ": " + GetParam().found + ")"),
            std::string::npos)
      << run.errors;
  ExpectUntouched(run);
}

INSTANTIATE_TEST_SUITE_P(Steps, UnmadeStepE2eTest,
                         ::testing::Values(UnmadeStep{"setgroups", "the supplementary groups are not the ones asked for"},
                                           UnmadeStep{"setresgid", "the group ids are not the ones asked for"},
                                           UnmadeStep{"setresuid", "the user ids are not the ones asked for"}));

// No later gain of privileges: PR_SET_NO_NEW_PRIVS comes before the change, and
// a run that cannot set it refuses.
TEST_F(RootIdentityE2eTest, NoNewPrivilegesComesFirst) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const HostUser bbs = users.Add("bbs");
  GiveFiles(bbs.uid, bbs.gid);
  GiveDirectory(bbs.uid, bbs.gid);
  const std::string trace = Path("trace");
  const e2e::RunOutput run = e2e::RunVendolUnderStrace(
      dir.path(), {"-f", "-qq", "-o", trace, "-e", "trace=prctl,setgroups,setresgid,setresuid"}, {"9"});
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  const std::string calls = ReadFile(trace);
  const size_t noNewPrivs = calls.find("prctl(PR_SET_NO_NEW_PRIVS, 1");
  EXPECT_NE(noNewPrivs, std::string::npos) << calls;
  EXPECT_LT(noNewPrivs, calls.find("setresuid(" + std::to_string(bbs.uid))) << calls;

  const e2e::RunOutput refused = e2e::RunVendolUnderStrace(
      dir.path(), {"-f", "-qq", "-o", "/dev/null", "-e", "trace=prctl", "-e", "inject=prctl:error=EPERM"}, kLogged);
  EXPECT_EQ(refused.exitCode, 3) << refused.output << refused.errors;
  EXPECT_NE(refused.errors.find(": prctl(PR_SET_NO_NEW_PRIVS): Operation not permitted)"), std::string::npos)
      << refused.errors;
  ExpectUntouched(refused);
}

}  // namespace
}  // namespace vendol
