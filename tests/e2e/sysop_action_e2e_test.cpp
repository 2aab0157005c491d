// What a failure asks of the sysop: every exit code but 0 and 1 comes with a
// "vendol:" line that says why, and a base's line ends saying whether the sysop must
// act ("this will not mend itself") or not ("no action needed"). Bases whose new
// files could not be made what the old ones are, or whose files have other names,
// are left as they were.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"

namespace vendol {
namespace {

namespace fs = std::filesystem;
using fixture::Base;
using fixture::ReadFile;
using fixture::WriteFile;

constexpr uid_t kNobody = 65534;
constexpr char kNeedsTheSysop[] = "; this will not mend itself: ";

Base TwoMessageBase(const std::string& name, const std::string& fileName) {
  return fixture::MakeBase(name, fileName, {fixture::Msg("one", fixture::kDeleted), fixture::Msg("two")});
}

class SysopActionE2eTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return dir.Path(relative); }
  std::string Shown(const std::string& relative) const {
    return fs::canonical(dir.path()).string() + "/" + relative;
  }
  void MakeBbs(const std::vector<Base>& bases) {
    fixture::Bbs bbs;
    bbs.bases = bases;
    fixture::WriteBbs(dir.path(), bbs);
  }
  // A run as another user, with the groups given: a copy of the program beside the
  // BBS, since that user may not reach the build's own (a checkout in a private
  // directory). Skips the test where the run cannot change its user.
  e2e::RunOutput RunAs(uid_t uid, gid_t gid, std::vector<gid_t> groups, const std::vector<std::string>& args) {
    const std::string binary = Path("vendol");
    fs::copy_file(VENDOL_BINARY, binary);
    fs::permissions(binary, fs::perms(0755));
    e2e::StartedRun started = e2e::StartVendol(
        dir.path(), args,
        [uid, gid, groups] {
          if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0) {
            std::_Exit(99);
          }
        },
        binary);
    return e2e::FinishVendol(started);
  }
  // Gives the BBS (directories and files) to `uid`:`gid` with `fileMode`, the
  // directories writable by the group.
  void GiveBbs(uid_t uid, gid_t gid, fs::perms fileMode) {
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      EXPECT_EQ(::chown(entry.path().c_str(), uid, gid), 0);
      fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0775) : fileMode);
    }
    EXPECT_EQ(::chown(dir.path().c_str(), uid, gid), 0);
    fs::permissions(dir.path(), fs::perms(0775));
  }

  fixture::TempDir dir;
};

// One failing run of each kind a test can bring about here: its exit code, and the
// line that says why.
struct FailureCase {
  const char* name;
  std::function<void(const fixture::TempDir&)> spoil;
  std::vector<std::string> args;
  int exitCode;
  std::string line;  // a part of the line on standard error
};

class ExitCodeLineE2eTest : public SysopActionE2eTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExitCodeLineE2eTest, EveryFailingExitCodeSaysWhyOnStandardError) {
  MakeBbs({TwoMessageBase("General", "GENERAL")});
  GetParam().spoil(dir);
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), GetParam().args);
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.output << run.errors;
  EXPECT_EQ(run.errors.rfind("vendol: ", 0), 0u) << run.errors;
  EXPECT_NE(run.errors.find(GetParam().line), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ExitCodeLineE2eTest,
    ::testing::Values(
        FailureCase{"BadLogSize", [](const fixture::TempDir&) {}, {"0", "/S:640"}, 12,
                    "invalid log size: /S: takes 1 to 255 kilobytes (/S:64), so the log was not reduced\n"},
        FailureCase{"BadColour",
                    [](const fixture::TempDir& bbs) { WriteFile(bbs.Path("VENDOL.CLR"), "abc\r\n"); },
                    {"0"},
                    14,
                    "VENDOL.CLR: colour 1: invalid value! Mend the value or remove the file; nothing was packed\n"},
        FailureCase{"LogInAMissingDirectory", [](const fixture::TempDir&) {}, {"0", "/L:NO-SUCH-DIR/run.log"}, 4,
                    "/NO-SUCH-DIR/run.log: create: No such file or directory\n"},
        FailureCase{"MissingTextFile", [](const fixture::TempDir& bbs) { fs::remove(bbs.Path("MSGS/GENERAL.BRD")); },
                    {"0"},
                    7,
                    "base #0 \"General\": Message base files not found."},
        FailureCase{"DamagedIndex",
                    [](const fixture::TempDir& bbs) {
                      Base damaged = TwoMessageBase("General", "GENERAL");
                      damaged.messages[1].headerPos = 700000;  // past the end of the message file
                      fixture::WriteBase(bbs.Path("MSGS"), damaged);
                    },
                    {"0"},
                    10,
                    "base #0 \"General\": Message file is damaged."}),
    [](const auto& test) { return std::string(test.param.name); });

// A base's line that asks nothing of the sysop ends so, and one that does says what.
TEST_F(SysopActionE2eTest, ABaseLineSaysWhetherTheSysopMustAct) {
  MakeBbs({TwoMessageBase("General", "GENERAL")});
  fs::remove(Path("MSGS/GENERAL.BRD"));
  const e2e::RunOutput missing = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(missing.errors, "vendol: base #0 \"General\": Message base files not found. (" +
                                Shown("MSGS/GENERAL.BRD") + ": no such file)" + kNeedsTheSysop +
                                "see Troubleshooting in the README (man vendol)\n");

  MakeBbs({TwoMessageBase("General", "GENERAL")});
  const int held = ::open(Path("MSGS/GENERAL.BRD").c_str(), O_RDONLY);  // a node reading the base
  ASSERT_GE(held, 0);
  const e2e::RunOutput inUse = e2e::RunVendol(dir.path(), {"0"});
  ::close(held);
  EXPECT_EQ(inUse.exitCode, 11) << inUse.output;
  const std::string tail = "; no action needed: a later run packs it once it is free\n";
  ASSERT_GE(inUse.errors.size(), tail.size()) << inUse.errors;
  EXPECT_EQ(inUse.errors.substr(inUse.errors.size() - tail.size()), tail) << inUse.errors;
  EXPECT_EQ(inUse.errors.rfind("vendol: base #0 \"General\": Message base is in use.", 0), 0u) << inUse.errors;
}

// A base file the run's user may not read: exit code 11 as for a base in use, but its
// line says that no night will pack it until the sysop acts.
TEST_F(SysopActionE2eTest, AFileTheUserMayNotReadNeedsTheSysop) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make the BBS another user's";
  MakeBbs({TwoMessageBase("General", "GENERAL")});
  GiveBbs(kNobody, kNobody, fs::perms(0664));
  fs::permissions(Path("MSGS/GENERAL.BRD"), fs::perms::none);
  const e2e::RunOutput run = RunAs(kNobody, kNobody, {}, {"0"});
  ASSERT_NE(run.exitCode, 99) << "could not become user nobody";
  EXPECT_EQ(run.exitCode, 11) << run.output;
  EXPECT_NE(run.errors.find(Shown("MSGS/GENERAL.BRD") + ": open: Permission denied)" + kNeedsTheSysop +
                            "run Vendol as the user that owns the base's files"),
            std::string::npos)
      << run.errors;
}

// A run as a member of the files' group, which may write the base but not give new
// files the owner of the old: the BBS's own user could no longer write a packed base
// of mode 0664 that the run's user owns, so the base is left as it was.
TEST_F(SysopActionE2eTest, NewFilesThatCannotHaveTheOldOwnerAreNotPutInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to make the BBS another user's";
  constexpr uid_t kOwner = 1;     // daemon: the BBS's user here
  constexpr gid_t kGroup = 4242;  // a group the run's user is a member of
  MakeBbs({TwoMessageBase("General", "GENERAL")});
  GiveBbs(kOwner, kGroup, fs::perms(0664));
  const std::string mix = ReadFile(Path("MSGS/GENERAL.MIX")), brd = ReadFile(Path("MSGS/GENERAL.BRD"));
  const e2e::RunOutput run = RunAs(kNobody, kNobody, {kGroup}, {"0"});
  ASSERT_NE(run.exitCode, 99) << "could not become user nobody";
  EXPECT_EQ(run.exitCode, 11) << run.output << run.errors;
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.MIX")), mix);
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.BRD")), brd);
  EXPECT_EQ(fs::status(Path("MSGS/GENERAL.MIX")).permissions(), fs::perms(0664));
  struct stat st {};
  ASSERT_EQ(::stat(Path("MSGS/GENERAL.MIX").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kOwner);
  EXPECT_FALSE(fixture::FileExists(Path("MSGS/TEMP$$$$.IDX")));
  EXPECT_NE(run.errors.find("chown: cannot be given the owner and group of " + Shown("MSGS/GENERAL.MIX") +
                            " (user 1, group 4242))" + kNeedsTheSysop),
            std::string::npos)
      << run.errors;
}

// Started as root in a BBS another user owns, the run takes that user's identity
// first: a link the BBS's user placed can no longer make root rewrite a file only
// root may reach.
TEST_F(SysopActionE2eTest, RootActsWithTheBbsOwnersRights) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  MakeBbs({TwoMessageBase("General", "GENERAL")});
  fs::create_directory(Path("ROOTONLY"));
  fs::rename(Path("MSGS/GENERAL.BRD"), Path("ROOTONLY/SECRET"));
  fs::permissions(Path("ROOTONLY/SECRET"), fs::perms(0600));
  const std::string secret = ReadFile(Path("ROOTONLY/SECRET"));
  const auto inode = [this] {
    struct stat st {};
    return ::stat(Path("ROOTONLY/SECRET").c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const ino_t before = inode();
  GiveBbs(kNobody, kNobody, fs::perms(0664));
  EXPECT_EQ(::chown(Path("ROOTONLY").c_str(), 0, 0), 0);
  EXPECT_EQ(::chown(Path("ROOTONLY/SECRET").c_str(), 0, 0), 0);
  fs::permissions(Path("ROOTONLY"), fs::perms(0700));
  fs::create_symlink(Path("ROOTONLY/SECRET"), Path("MSGS/GENERAL.BRD"));

  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_NE(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(ReadFile(Path("ROOTONLY/SECRET")), secret);
  const std::string note = "vendol: started as root: running as user nobody (uid 65534, gid 65534), the owner of " +
                           fs::canonical(dir.path()).string() +
                           ", so that nothing the BBS names is opened with root's rights; no action needed\n";
  EXPECT_EQ(run.errors.rfind(note, 0), 0u) << run.errors;
}

// A rename puts a packed base under one name: a second name (hard link) of a base
// file would go on naming the old file, so such a base is not packed.
TEST_F(SysopActionE2eTest, ABaseFileWithASecondNameIsNotReplaced) {
  MakeBbs({TwoMessageBase("General", "GENERAL")});
  fs::create_hard_link(Path("MSGS/GENERAL.BRD"), Path("GENERAL-COPY.BRD"));
  const std::string mix = ReadFile(Path("MSGS/GENERAL.MIX")), brd = ReadFile(Path("MSGS/GENERAL.BRD"));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(run.exitCode, 11) << run.output;
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.MIX")), mix);
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.BRD")), brd);
  EXPECT_EQ(fs::hard_link_count(Path("GENERAL-COPY.BRD")), 2u);
  EXPECT_NE(run.errors.find(Shown("MSGS/GENERAL.BRD") +
                            ": replace: has 2 names (hard links), and a packed base would be put under this one "
                            "alone)" + kNeedsTheSysop),
            std::string::npos)
      << run.errors;
}

// A file system without modes and owners (FAT) refuses every change of them, but
// gives a new file what the old one had: the pack needs no change and goes on. Where
// a change is needed, the base fails as one whose permissions could not be kept,
// never as a damaged index. strace stands in for such a file system.
TEST_F(SysopActionE2eTest, AFileSystemWithoutModesPacksWhereNoChangeIsNeeded) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const std::vector<std::string> refusing = {
      "-f", "-qq", "-o", "/dev/null", "-e", "trace=chmod,fchmod,fchmodat,chown,fchown,fchownat,lchown",
      "-e", "inject=chmod,fchmod,fchmodat,chown,fchown,fchownat,lchown:error=ENOSYS"};
  const Base base = TwoMessageBase("General", "GENERAL");
  MakeBbs({base});
  for (const char* file : {"MSGS/GENERAL.MIX", "MSGS/GENERAL.BRD"}) fs::permissions(Path(file), fs::perms(0644));
  const mode_t oldMask = ::umask(022);  // new files come out 0644 too, as on a FAT mount
  const e2e::RunOutput packed = e2e::RunVendolUnderStrace(dir.path(), refusing, {"0"});
  EXPECT_EQ(packed.exitCode, 0) << packed.output << packed.errors;
  EXPECT_EQ(ReadFile(Path("MSGS/GENERAL.BRD")), fixture::ExpectedPack(base).text);

  MakeBbs({base});
  fs::permissions(Path("MSGS/GENERAL.MIX"), fs::perms(0600));
  const e2e::RunOutput refused = e2e::RunVendolUnderStrace(dir.path(), refusing, {"0"});
  EXPECT_EQ(refused.exitCode, 11) << refused.output << refused.errors;
  EXPECT_EQ(refused.errors.find("Index file is damaged"), std::string::npos) << refused.errors;
  EXPECT_NE(refused.errors.find("Unable to create temporary files. (" + Shown("MSGS/TEMP$$$$.IDX") +
                                ": chmod: Function not implemented)" + kNeedsTheSysop),
            std::string::npos)
      << refused.errors;
  ::umask(oldMask);
}

// A symbolic link in the BBS's directories is followed only where its owner is root
// or owns the file it leads to, as the kernel follows links in shared directories:
// whoever may write those directories could otherwise have the run rewrite, or
// append its log to, a file of another user. For a base file and for the log.
struct LinkCase {
  const char* name;
  bool log;          // the link is the log named with /L:, else GENERAL.BRD
  uid_t linkOwner;   // the file it leads to belongs to nobody
  bool followed;
};

class LinkOwnerE2eTest : public SysopActionE2eTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkOwnerE2eTest, ALinkIsFollowedOnlyForTheOwnerOfItsFileOrRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  const LinkCase& link = GetParam();
  const Base base = TwoMessageBase("General", "GENERAL");
  MakeBbs({base});
  fs::create_directory(Path("ELSEWHERE"));
  const std::string target = Path("ELSEWHERE/FILE");
  const std::string name = link.log ? Path("LINK.LOG") : Path("MSGS/GENERAL.BRD");
  if (link.log) {
    WriteFile(target, "another user's file\r\n");
  } else {
    fs::rename(name, target);
  }
  EXPECT_EQ(::chown(target.c_str(), kNobody, kNobody), 0);
  fs::permissions(target, fs::perms(0666));
  fs::create_symlink(target, name);
  ASSERT_EQ(::lchown(name.c_str(), link.linkOwner, link.linkOwner), 0);
  const std::string before = ReadFile(target);

  const e2e::RunOutput run =
      e2e::RunVendol(dir.path(), link.log ? std::vector<std::string>{"0", "/L:LINK.LOG"} : std::vector<std::string>{"0"});
  EXPECT_TRUE(fs::is_symlink(name));
  const std::string refusal = "a symbolic link of user " + std::to_string(link.linkOwner) + " to a file of user " +
                              std::to_string(kNobody) + ", followed only where its owner owns the file or is root";
  if (link.followed) {
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_NE(ReadFile(target), before);
  } else {
    EXPECT_NE(run.exitCode, 0) << run.output;
    EXPECT_NE(run.errors.find(refusal), std::string::npos) << run.errors;
    EXPECT_EQ(ReadFile(target), before);
  }
  if (!link.log) {
    const std::string packed = fixture::ExpectedPack(base).text;
    EXPECT_EQ(ReadFile(target) == packed, link.followed);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkOwnerE2eTest,
                         ::testing::Values(LinkCase{"BaseOfAnotherUser", false, 1, false},
                                           LinkCase{"BaseOfTheLinksOwner", false, kNobody, true},
                                           LinkCase{"LogOfAnotherUser", true, 1, false},
                                           LinkCase{"LogOfTheLinksOwner", true, kNobody, true},
                                           LinkCase{"LogLinkedByRoot", true, 0, true}),
                         [](const ::testing::TestParamInfo<LinkCase>& link) { return link.param.name; });

}  // namespace
}  // namespace vendol
