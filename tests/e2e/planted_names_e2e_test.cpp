// The real binary over a BBS where someone who may write its directories (a node's
// account, here a user with no account, uid kNode) has put things under the names
// the run uses: a FIFO as the replace record, a link of their own as BOARDS.DAT or
// as the message directory, leading to another user's files; or flips a temporary
// file's or the log's name between the file and such a link, again and again, while
// runs go on. The other user's files keep their bytes, owner and mode, nothing of
// them reaches the log or the output, and no run waits for ever.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/run_binary.h"
#include "e2e/node_attack.h"
#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

using fixture::Bbs;
using fixture::kDeleted;
using fixture::MakeBase;
using fixture::Msg;
using fixture::ReadFile;

using e2e::kNode;
using e2e::kOther;
using e2e::LinkOfTheNode;


class PlantedNamesE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "files and links of other users can only be made as root";
    Bbs bbs;
    bbs.bases.push_back(MakeBase("General", "GENERAL", {Msg("one", kDeleted), Msg("two"), Msg("three", kDeleted)}));
    fixture::WriteBbs(dir.path(), bbs);
    ASSERT_EQ(::mkdir(dir.Path("decoy").c_str(), 0700), 0);
  }

  std::string Decoy(const std::string& name, const std::string& bytes) {
    const std::string path = dir.Path("decoy/" + name);
    fixture::WriteFile(path, bytes);
    EXPECT_EQ(::chown(path.c_str(), kOther, kOther), 0);
    EXPECT_EQ(::chmod(path.c_str(), 0600), 0);
    return path;
  }


  fixture::TempDir dir;
};

TEST_F(PlantedNamesE2eTest, AFifoAsTheReplaceRecordIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(dir.Path("MSGS/TEMP$$$$.RPL").c_str(), 0666), 0);
  e2e::StartedRun started = e2e::StartVendol(dir.path(), {"0"});
  const e2e::RunOutput run = e2e::FinishVendol(started, std::chrono::seconds(30));
  EXPECT_FALSE(run.killed) << "the run waited on the FIFO";
  struct stat st {};
  ASSERT_EQ(::lstat(dir.Path("MSGS/TEMP$$$$.RPL").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(PlantedNamesE2eTest, BoardsDatAsALinkToAnotherUsersFileIsNotRead) {
  const std::string decoy = Decoy("boards", fixture::BoardRecordBytes("SECRETBOARD", "SECRET", 0));
  const e2e::FileLook before = e2e::LookAt(decoy);
  ASSERT_EQ(::unlink(dir.Path("DATA/BOARDS.DAT").c_str()), 0);
  ASSERT_TRUE(LinkOfTheNode(decoy, dir.Path("DATA/BOARDS.DAT")));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "/L:vendol.log"});
  EXPECT_EQ(run.output.find("SECRET"), std::string::npos) << run.output;
  EXPECT_EQ(run.errors.find("SECRET"), std::string::npos) << run.errors;
  if (fixture::FileExists(dir.Path("vendol.log"))) {
    EXPECT_EQ(ReadFile(dir.Path("vendol.log")).find("SECRET"), std::string::npos);
  }
  EXPECT_EQ(e2e::LookAt(decoy), before);
}

// A link of the node's to something that is no regular file of its own (a device
// that the BBS's user may open, such as a serial line, here a FIFO of another user)
// is judged on a descriptor that opens nothing: the target is never opened for
// reading or writing, which for a device could already act.
TEST_F(PlantedNamesE2eTest, BoardsDatAsALinkToAnotherUsersFifoIsNeverOpened) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const std::string fifo = dir.Path("decoy/line");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  ASSERT_EQ(::chown(fifo.c_str(), kOther, kOther), 0);
  ASSERT_EQ(::unlink(dir.Path("DATA/BOARDS.DAT").c_str()), 0);
  ASSERT_TRUE(LinkOfTheNode(fifo, dir.Path("DATA/BOARDS.DAT")));
  const std::string trace = dir.Path("trace");
  const e2e::RunOutput run =
      e2e::RunVendolUnderStrace(dir.path(), {"-f", "-qq", "-o", trace, "-e", "trace=openat,open"}, {"0"});
  EXPECT_NE(run.exitCode, 0) << run.output << run.errors;
  std::istringstream calls(ReadFile(trace));
  std::string opens;
  for (std::string line; std::getline(calls, line);) {
    if (line.find("\"line\"") != std::string::npos && line.find("O_PATH") == std::string::npos) opens += line + "\n";
  }
  EXPECT_EQ(opens, "") << run.errors;
}

// A directory the run works in, put by the node as a link of its own to another
// user's directory that holds files named like the BBS's.
struct PlantedLinkCase {
  const char* name;
  const char* linked;    // the BBS's name that becomes the link
  const char* inDecoy;   // where in the decoy directory the files named like the BBS's lie
  bool boards;           // those files are a BOARDS.DAT, else a base
  bool drive;            // STATUS.DAT names the message directory on drive D:, the link
};

void PrintTo(const PlantedLinkCase& c, std::ostream* out) { *out << c.name; }

class PlantedDirectoryLink : public PlantedNamesE2eTest, public ::testing::WithParamInterface<PlantedLinkCase> {};

TEST_P(PlantedDirectoryLink, IsNotEnteredAndNothingOfItsFilesIsChangedOrShown) {
  const PlantedLinkCase& c = GetParam();
  const std::string decoy = dir.Path(std::string("decoy") + c.inDecoy);
  if (decoy != dir.Path("decoy")) {
    ASSERT_EQ(::mkdir(decoy.c_str(), 0700), 0);
  }
  if (c.boards) {
    fixture::WriteFile(decoy + "/BOARDS.DAT", fixture::BoardRecordBytes("SECRETBOARD", "GENERAL", 0));
  } else {
    fixture::WriteBase(decoy, MakeBase("SECRET", "GENERAL", {Msg("private", kDeleted), Msg("kept")}));
  }
  const std::vector<std::string> files = c.boards ? std::vector<std::string>{"BOARDS.DAT"}
                                                  : std::vector<std::string>{"GENERAL.MIX", "GENERAL.BRD"};
  std::vector<e2e::FileLook> before;
  for (const std::string& file : files) {
    ASSERT_EQ(::chown((decoy + "/" + file).c_str(), kOther, kOther), 0);
    before.push_back(e2e::LookAt(decoy + "/" + file));
  }
  ASSERT_EQ(::chown(dir.Path("decoy").c_str(), kOther, kOther), 0);
  if (c.drive) {
    fixture::WriteFile(dir.Path("STATUS.DAT"), fixture::StatusRecordBytes(dir.Path("DATA/"), "D:\\MSGS\\"));
    ::setenv("VENDOL_DRIVE_D", dir.Path(c.linked).c_str(), 1);
  } else {
    ASSERT_EQ(::rename(dir.Path(c.linked).c_str(), dir.Path(std::string(c.linked) + ".real").c_str()), 0);
  }
  ASSERT_TRUE(LinkOfTheNode(dir.Path("decoy"), dir.Path(c.linked)));
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0", "/L:vendol.log"});
  ::unsetenv("VENDOL_DRIVE_D");
  for (size_t i = 0; i < files.size(); ++i) EXPECT_EQ(e2e::LookAt(decoy + "/" + files[i]), before[i]) << files[i];
  EXPECT_FALSE(fixture::FileExists(decoy + "/TEMP$$$$.IDX"));
  EXPECT_EQ(run.output.find("SECRET"), std::string::npos) << run.output;
  EXPECT_EQ(run.errors.find("SECRET"), std::string::npos) << run.errors;
  if (fixture::FileExists(dir.Path("vendol.log"))) {
    EXPECT_EQ(ReadFile(dir.Path("vendol.log")).find("SECRET"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(Directories, PlantedDirectoryLink,
                         ::testing::Values(PlantedLinkCase{"messages", "MSGS", "", false, false},
                                           PlantedLinkCase{"data", "DATA", "", true, false},
                                           PlantedLinkCase{"drive", "drive", "/MSGS", false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// Flips `name` between what the run put there and a link of the node's to `target`
// for as long as it lives.
class Flipper final {
 public:
  Flipper(std::string name, std::string target, bool restore)
      : name_(std::move(name)), target_(std::move(target)), restore_(restore), thread_([this] { Loop(); }) {}
  ~Flipper() {
    stop_ = true;
    thread_.join();
  }
  Flipper(const Flipper&) = delete;
  Flipper& operator=(const Flipper&) = delete;
  long flips() const { return flips_; }

 private:
  void Loop() {
    const std::string aside = name_ + ".aside";
    while (!stop_) {
      struct stat st {};
      if (::lstat(name_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      if (::rename(name_.c_str(), aside.c_str()) != 0) continue;
      if (LinkOfTheNode(target_, name_)) ++flips_;
      if (!restore_) continue;
      std::this_thread::yield();
      (void)::rename(aside.c_str(), name_.c_str());  // the file is back under its name
      std::this_thread::yield();
    }
  }

  const std::string name_, target_;
  const bool restore_;
  std::atomic<bool> stop_{false};
  std::atomic<long> flips_{0};
  std::thread thread_;
};

constexpr int kRaceRuns = 40;

TEST_F(PlantedNamesE2eTest, ATemporaryFileFlippedToALinkWhileRunsGoOnLeavesTheLinksTargetAlone) {
  const std::string decoy = Decoy("secret", "another user's own bytes");
  const e2e::FileLook before = e2e::LookAt(decoy);
  long flips = 0;
  for (int i = 0; i < kRaceRuns; ++i) {
    Bbs bbs;
    bbs.bases.push_back(MakeBase("General", "GENERAL", {Msg("one", kDeleted), Msg("two"), Msg("three", kDeleted)}));
    fixture::WriteBbs(dir.path(), bbs);
    Flipper flipper(dir.Path("MSGS/TEMP$$$$.IDX"), decoy, false);
    (void)e2e::RunVendol(dir.path(), {"0"});
    flips += flipper.flips();
    (void)::unlink(dir.Path("MSGS/TEMP$$$$.IDX").c_str());
  }
  EXPECT_GT(flips, 0) << "the name was never flipped";
  EXPECT_EQ(e2e::LookAt(decoy), before) << "after " << flips << " flips";
}

TEST_F(PlantedNamesE2eTest, TheLogFlippedToALinkWhileRunsGoOnLeavesTheLinksTargetAlone) {
  const std::string decoy = Decoy("secret", "another user's own bytes\x1a and their end");
  const e2e::FileLook before = e2e::LookAt(decoy);
  fixture::WriteFile(dir.Path("vendol.log"), std::string(79, '-') + "\r\n");
  long flips = 0;
  {
    Flipper flipper(dir.Path("vendol.log"), decoy, true);
    for (int i = 0; i < kRaceRuns; ++i) (void)e2e::RunVendol(dir.path(), {"0", "/L:vendol.log"});
    flips = flipper.flips();
  }
  EXPECT_GT(flips, 0) << "the name was never flipped";
  EXPECT_EQ(e2e::LookAt(decoy), before) << "after " << flips << " flips";
}

}  // namespace
}  // namespace vendol
