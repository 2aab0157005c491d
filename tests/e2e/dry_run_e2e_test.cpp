// The dry run as the real binary makes it: over BBSes of every shape it leaves each
// file and directory byte for byte and stamp for stamp as it was, and its lines tell
// what a real run then does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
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
using fixture::TempDir;
using fixture::WriteFile;

// Everything a run could change of one entry of the tree: its bytes (a directory's:
// its entries' names), its mode and its modification and status-change times.
struct DryEntryState {
  std::string bytes;
  mode_t mode = 0;
  int64_t modifiedNs = 0;
  // The status-change time cannot be set back as the modification time can, so a file rewritten
  // and then given its old bytes and stamp still compares as changed.
  int64_t changedNs = 0;
  bool operator==(const DryEntryState&) const = default;
};
using DryTreeState = std::map<std::string, DryEntryState>;

// A changed entry reads as what changed.
void PrintTo(const DryEntryState& entry, std::ostream* out) {
  *out << entry.bytes.size() << " bytes, mode " << std::oct << entry.mode << std::dec << ", modified "
       << entry.modifiedNs << ", changed " << entry.changedNs;
}

// The seconds are widened to 64 bits before the multiplication, which would overflow a 32-bit
// time_t after about two seconds.
int64_t DryNs(const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; }

// Access times are left out on purpose: reading the files, as this function does itself, may move
// them. An entry added or removed shows twice, as a key of the map and in the name list of its
// directory.
DryTreeState DrySnapshot(const std::string& root) {
  DryTreeState state;
  namespace fs = std::filesystem;
  // The recursive iterator yields what is below the root but not the root itself, so the root is
  // put in by hand; a file created directly in it then shows in its stamps too.
  std::vector<fs::path> paths{root};
  for (const auto& entry : fs::recursive_directory_iterator(root)) paths.push_back(entry.path());
  for (const fs::path& path : paths) {
    struct stat st {};
    // lstat describes a symbolic link itself and not its target, so a link replaced by a file
    // would show as a changed mode.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    DryEntryState entry{"", st.st_mode, DryNs(st.st_mtim), DryNs(st.st_ctim)};
    if (S_ISDIR(st.st_mode)) {
      for (const auto& child : fs::directory_iterator(path)) entry.bytes += child.path().filename().string() + "\n";
    } else if (S_ISREG(st.st_mode)) {
      entry.bytes = ReadFile(path.string());
    }
    state[path.string()] = entry;
  }
  return state;
}

// One base line of a dry run, as numbers.
struct DryLine {
  int number = -1;
  std::string directory;
  // A bad count of -1 means the line had no "bad" part, which is not the same as a reported 0.
  int messages = 0, deleted = 0, overLimit = 0, protectedCount = 0, bad = -1, kept = 0;
  int64_t indexBefore = 0, indexAfter = 0, textBefore = 0, textAfter = 0;
  std::string verdict;
};

// Picks the base lines out of the whole output and drops the rest without complaint. A change in
// the wording of a base line therefore shows up as too few lines, which is why the caller checks
// their number.
std::vector<DryLine> DryLines(const std::string& output) {
  // The directory is matched as a run of non-blanks, so a path with a space in it would not be
  // recognised. Group 7, the bad count, is optional; the groups after it keep their numbers either
  // way.
  static const std::regex line(
      R"(Base #(\d+) "[^"]*" in (\S+): (\d+) messages?, (\d+) deleted, (\d+) over the limit, (\d+) protected, )"
      R"((?:(\d+) bad, )?(\d+) kept; \S+ (\d+) -> (\d+), \S+ (\d+) -> (\d+) bytes; (.*))");
  std::vector<DryLine> lines;
  std::istringstream in(output);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    DryLine d;
    d.number = std::stoi(m[1]);
    d.directory = m[2];
    d.messages = std::stoi(m[3]);
    d.deleted = std::stoi(m[4]);
    d.overLimit = std::stoi(m[5]);
    d.protectedCount = std::stoi(m[6]);
    d.bad = m[7].matched ? std::stoi(m[7]) : -1;
    d.kept = std::stoi(m[8]);
    d.indexBefore = std::stoll(m[9]);
    d.indexAfter = std::stoll(m[10]);
    d.textBefore = std::stoll(m[11]);
    d.textAfter = std::stoll(m[12]);
    d.verdict = m[13];
    lines.push_back(d);
  }
  return lines;
}

// A BBS shape of the table: where STATUS.DAT says the directories are, and what
// the run is to meet there.
enum class DryShape { Absolute, Relative, DosDrive, PendingReplace, BadMessage, OverLimit, InUse, NotWritable };

// The arguments and the exit code hold for both runs of a case: the test adds --dry-run for the
// first one and expects the same code from each.
struct DryCase {
  const char* label;
  DryShape shape;
  std::vector<std::string> args;
  int exitCode;
};

class DryRunE2eTest : public ::testing::TestWithParam<DryCase> {
 protected:
  // The BBS's root: the directory the run starts in.
  std::string Root() const { return GetParam().shape == DryShape::DosDrive ? dir.Path("drive_c/BBS") : dir.path(); }
  std::string Msgs(const std::string& name) const { return Root() + "/MSGS/" + name; }

  // Lays out the four bases and then applies what the shape asks for. The order of the bases is
  // their number in the output, and the test turns that number back into a file name with its own
  // list, so the two must be changed together.
  void Build() {
    Bbs bbs;
    bbs.relativeStatusPaths = GetParam().shape == DryShape::Relative;
    bbs.bases.push_back(MakeBase("General", "GENERAL",
                                 {Msg("one", fixture::kDeleted), Msg("two"), Msg("three", 0, 1),
                                  Msg("four", fixture::kDeleted, 2), Msg(std::string(3000, 'x'))}));
    bbs.bases.push_back(MakeBase("Quiet", "QUIET", {Msg("a"), Msg("b", 0, 0)}));
    Base limited = MakeBase("Limited", "LIMITED",
                            {Msg("a", fixture::kProtected), Msg("b"), Msg("c"), Msg("d", 0, 0), Msg("e")});
    // The limit of 3 is below the five messages of this base, the first of which is protected; in
    // the other shapes the base keeps its default limit.
    if (GetParam().shape == DryShape::OverLimit) limited.messageLimit = 3;
    bbs.bases.push_back(limited);
    Base bad = MakeBase("Bad", "BAD", {Msg("a", fixture::kDeleted), Msg("b"), Msg("c"), Msg("d", 0, 1)});
    // The third message's header position now lies far beyond the few bytes that four one-letter
    // messages take up.
    if (GetParam().shape == DryShape::BadMessage) bad.messages[2].headerPos = 900000;
    bbs.bases.push_back(bad);
    // For DosDrive the root is two levels down, drive_c/BBS, and does not exist yet; for the other
    // shapes this does nothing.
    std::filesystem::create_directories(Root());
    fixture::WriteBbs(Root(), bbs);
    if (GetParam().shape == DryShape::DosDrive) {
      WriteFile(Root() + "/STATUS.DAT", fixture::StatusRecordBytes("C:\\BBS\\DATA\\", "C:\\BBS\\MSGS\\"));
    }
    if (GetParam().shape == DryShape::PendingReplace) WritePendingReplace(bbs.bases[0]);
    // The ownership is changed last, when the files it applies to exist.
    if (GetParam().shape == DryShape::NotWritable) GiveToOwner();
  }

  // The BBS belongs to a user of its own, which a run started as root becomes; one
  // index file stays root's, readable by all and writable by root alone.
  void GiveToOwner() {
    const fixture::HostUser owner = users.Add("dryown");
    // User 0 would be root itself, which no file mode stops, and the shape would test nothing.
    ASSERT_NE(owner.uid, 0u);
    namespace fs = std::filesystem;
    ASSERT_EQ(::chown(dir.path().c_str(), owner.uid, owner.gid), 0);
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), owner.uid, owner.gid), 0) << entry.path();
    }
    // After the loop, which has just given this file to the owner with the others.
    ASSERT_EQ(::chown(Msgs("QUIET.MIX").c_str(), 0, 0), 0);
  }

  // A replace cut short between its two swaps: the new index under the base's name,
  // the old one under the temporary name, and the record that names them.
  void WritePendingReplace(const Base& base) {
    const fixture::PackedBytes packed = fixture::ExpectedPack(base);
    WriteFile(Msgs("TEMP$$$$.IDX"), packed.index);
    WriteFile(Msgs("TEMP$$$$.MSG"), packed.text);
    // The identities are taken while the names still hold their first files: GENERAL the old pair,
    // TEMP$$$$ the packed one. After the renames below, the two index names have changed places
    // and the same calls would record them crosswise.
    const std::string oldIndex = fixture::FileIdentity(Msgs("GENERAL.MIX"));
    const std::string oldText = fixture::FileIdentity(Msgs("GENERAL.BRD"));
    const std::string newIndex = fixture::FileIdentity(Msgs("TEMP$$$$.IDX"));
    const std::string newText = fixture::FileIdentity(Msgs("TEMP$$$$.MSG"));
    // Three renames through a spare name swap the two index files without overwriting either. The
    // text files are not swapped, so GENERAL.MIX is now the packed index beside the old
    // GENERAL.BRD, with the packed text still waiting in TEMP$$$$.MSG.
    std::filesystem::rename(Msgs("GENERAL.MIX"), Msgs("OLD.MIX"));
    std::filesystem::rename(Msgs("TEMP$$$$.IDX"), Msgs("GENERAL.MIX"));
    std::filesystem::rename(Msgs("OLD.MIX"), Msgs("TEMP$$$$.IDX"));
    const std::string mix = std::filesystem::weakly_canonical(Msgs("GENERAL.MIX")).string();
    const std::string brd = std::filesystem::weakly_canonical(Msgs("GENERAL.BRD")).string();
    // The order of the lines matters: index path, text path, the identities of the new index and
    // text, those of the old index and text, then END.
    WriteFile(Msgs("TEMP$$$$.RPL"), "VENDOL REPLACE 3\n" + mix + "\n" + brd + "\n" + newIndex + "\n" + newText + "\n" +
                                         oldIndex + "\n" + oldText + "\nEND\n");
  }

  // The variable is set for every shape, but only the STATUS.DAT of DosDrive names drive C:.
  e2e::RunOutput Run(std::vector<std::string> args) {
    const std::string drive = dir.Path("drive_c");
    e2e::StartedRun started = e2e::StartVendol(Root(), args, [&drive] { ::setenv("VENDOL_DRIVE_C", drive.c_str(), 1); });
    return e2e::FinishVendol(started);
  }

  TempDir dir;
  fixture::HostUsers users;
};

// Takes the dry run's lines as predictions and holds the real run to them. The dry run has to come
// first and be shown to change nothing, or the real run would start from another BBS than the one
// described.
TEST_P(DryRunE2eTest, ChangesNothingAndTellsWhatTheRealRunThenDoes) {
  if (GetParam().shape == DryShape::NotWritable && !fixture::HostUsers::Unavailable().empty()) {
    GTEST_SKIP() << fixture::HostUsers::Unavailable();
  }
  Build();
  int holder = -1;
  // A read-only descriptor in this process is enough to make the base count as in use. It stays
  // open until the real run has ended, so that both runs meet the same state.
  if (GetParam().shape == DryShape::InUse) holder = ::open(Msgs("QUIET.BRD").c_str(), O_RDONLY);
  const DryTreeState before = DrySnapshot(dir.path());
  std::vector<std::string> dryArgs = GetParam().args;
  dryArgs.push_back("--dry-run");
  // The log is named for the dry run as well: if it were created, the snapshot would show a new
  // file and a changed root directory.
  dryArgs.push_back("/L:pack.log");
  const e2e::RunOutput dry = Run(dryArgs);
  EXPECT_EQ(dry.exitCode, GetParam().exitCode) << dry.output << dry.errors;
  EXPECT_EQ(DrySnapshot(dir.path()), before) << "the dry run changed the tree:\n" << dry.output;
  const std::vector<DryLine> lines = DryLines(dry.output);
  // One line for each base from Build. This is an ASSERT because the checks below go through these
  // lines, and with none of them they would pass without looking at anything.
  ASSERT_EQ(lines.size(), 4u) << dry.output;
  // However STATUS.DAT spells the directory, absolute, relative or as a DOS path, the output is to
  // give the same resolved path.
  const std::string msgs = std::filesystem::canonical(Root() + "/MSGS").string();
  for (const DryLine& line : lines) EXPECT_EQ(line.directory, msgs) << dry.output;
  if (GetParam().shape == DryShape::NotWritable) {
    EXPECT_NE(dry.output.find("; not writable: QUIET.MIX (Permission denied); fails: Unable to create temporary files."),
              std::string::npos)
        << dry.output;
  }
  if (GetParam().shape == DryShape::PendingReplace) {
    EXPECT_NE(dry.output.find("Pending: " + msgs + "/TEMP$$$$.RPL; a real run would first end that replace: swap "),
              std::string::npos)
        << dry.output;
  }

  // The real run, on the BBS the dry run left as it found it.
  std::vector<std::string> realArgs = GetParam().args;
  realArgs.push_back("/L:pack.log");
  const e2e::RunOutput real = Run(realArgs);
  if (holder >= 0) ::close(holder);
  const std::string log = ReadFile(Root() + "/pack.log");
  for (const DryLine& line : lines) {
    const std::string names[] = {"GENERAL", "QUIET", "LIMITED", "BAD"};
    const std::string name = names[line.number];
    // The sizes are compared whatever the verdict, so for a base that is left alone the predicted
    // sizes must be those it still has.
    const int64_t indexNow = static_cast<int64_t>(ReadFile(Msgs(name + ".MIX")).size());
    const int64_t textNow = static_cast<int64_t>(ReadFile(Msgs(name + ".BRD")).size());
    EXPECT_EQ(indexNow, line.indexAfter) << name << "\n" << dry.output << real.output;
    EXPECT_EQ(textNow, line.textAfter) << name << "\n" << dry.output << real.output;
    // rfind with position 0 tests how the text begins, so "already packed" does not count as
    // "packed".
    const bool packed = line.verdict.rfind("packed", 0) == 0;
    // The colon ends the number, so "Base #1:" cannot match a base 10.
    const size_t block = log.find("Base #" + std::to_string(line.number) + ":");
    ASSERT_NE(block, std::string::npos) << log;
    // A base's block ends at a line holding a single blank. If none follows, the length is huge
    // and substr stops at the end of the log.
    const std::string summary = log.substr(block, log.find("\r\n \r\n", block) - block);
    if (packed) {
      // With 2 deleted and 0 over the limit, the log must say "Removed 2 message"; the text stops
      // before the plural "s" so that it suits 1 as well.
      const int removed = line.deleted + line.overLimit;
      EXPECT_NE(summary.find("Removed " + std::to_string(removed) + " message"), std::string::npos) << summary;
      EXPECT_NE(summary.find(" " + std::to_string(line.kept) + " message"), std::string::npos) << summary;
    } else if (line.verdict.rfind("already packed", 0) == 0) {
      EXPECT_NE(summary.find("already packed"), std::string::npos) << summary;
    } else if (line.verdict.rfind("in use", 0) == 0) {
      EXPECT_NE(summary.find("Message base is in use."), std::string::npos) << summary;
    } else if (line.verdict.rfind("fails: ", 0) == 0) {
      // Cuts out the sentence after "fails: ", which is 7 characters long, up to and including its
      // full stop. For "fails: Unable to create temporary files." the stop is at index 39, so 33
      // characters are taken from index 7.
      const std::string error = line.verdict.substr(7, line.verdict.find('.') - 6);
      EXPECT_NE(summary.find("Error:  " + error), std::string::npos) << summary << "\n" << line.verdict;
    }
    // Leaves out both 0 and the -1 of a line without a bad count.
    if (line.bad > 0) {
      EXPECT_NE(summary.find("Marked " + std::to_string(line.bad) + " bad"), std::string::npos) << summary;
    }
  }
  EXPECT_EQ(real.exitCode, GetParam().exitCode) << real.output << real.errors;
}

// The same damaged base appears three times: with /F the run ends with 0, with /A or without
// either switch it ends with 10.
const DryCase kDryCases[] = {
    {"Absolute", DryShape::Absolute, {"="}, 0},
    {"Relative", DryShape::Relative, {"="}, 0},
    {"DosDrive", DryShape::DosDrive, {"="}, 0},
    {"PendingReplace", DryShape::PendingReplace, {"="}, 0},
    {"BadMessageWithCheck", DryShape::BadMessage, {"=", "/F"}, 0},
    {"BadMessageWithRepairOnFailure", DryShape::BadMessage, {"=", "/A"}, 10},
    {"BadMessageWithoutCheck", DryShape::BadMessage, {"="}, 10},
    {"OverLimit", DryShape::OverLimit, {"="}, 0},
    {"InUse", DryShape::InUse, {"="}, 11},
    {"NotWritableAsTheOwner", DryShape::NotWritable, {"="}, 11},
};

// The label becomes part of the test's name, so it must be unique here and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, DryRunE2eTest, ::testing::ValuesIn(kDryCases),
                         [](const ::testing::TestParamInfo<DryCase>& shape) { return shape.param.label; });

// What the real run cannot read ends the dry run the same way, with the same exit
// code, and the dry run still changes nothing.
struct DryStartCase {
  const char* label;
  const char* spoiled;  // the file below the BBS replaced (empty text: removed)
  const char* text;
  int exitCode;
  const char* dryLine;  // a line of the dry run's output
};

class DryRunStartE2eTest : public ::testing::TestWithParam<DryStartCase> {};

// Spoils one file of a good BBS before the first snapshot, then runs dry and for real. The real
// run comes second because it may change the tree, as where it removes a record cut short and
// packs.
TEST_P(DryRunStartE2eTest, EndsWhereTheRealRunEnds) {
  TempDir dir;
  Bbs bbs;
  bbs.bases.push_back(MakeBase("General", "GENERAL", {Msg("one", fixture::kDeleted), Msg("two")}));
  fixture::WriteBbs(dir.path(), bbs);
  const std::string spoiled = dir.Path(GetParam().spoiled);
  if (std::string(GetParam().text).empty()) {
    std::filesystem::remove(spoiled);
  } else {
    WriteFile(spoiled, GetParam().text);
  }
  const DryTreeState before = DrySnapshot(dir.path());
  const e2e::RunOutput dry = e2e::RunVendol(dir.path(), {"=", "--dry-run", "/L:pack.log"});
  EXPECT_EQ(DrySnapshot(dir.path()), before) << dry.output;
  EXPECT_EQ(dry.exitCode, GetParam().exitCode) << dry.output << dry.errors;
  EXPECT_NE(dry.output.find(GetParam().dryLine), std::string::npos) << dry.output;
  const e2e::RunOutput real = e2e::RunVendol(dir.path(), {"=", "/L:pack.log"});
  EXPECT_EQ(real.exitCode, GetParam().exitCode) << real.output << real.errors;
}

// The two record cases differ in their first line: one has the heading of a replace record but no
// END, and the runs end with 0; the other lacks the heading, and they end with 10.
const DryStartCase kDryStartCases[] = {
    {"NoStatusFile", "STATUS.DAT", "", 2, "STATUS.DAT"},
    {"NoBoardsFile", "DATA/BOARDS.DAT", "", 5, "Error reading BOARDS.DAT."},
    // Cut short while it was written: the real run removes it, and packs.
    {"ARecordCutShort", "MSGS/TEMP$$$$.RPL", "VENDOL REPLACE 3\n/x\n", 0,
     "a real run would first end that replace: remove "},
    {"ARecordNotToFollow", "MSGS/TEMP$$$$.RPL", "not a replace record\n", 10,
     "a real run could not follow it"},
};

INSTANTIATE_TEST_SUITE_P(Failures, DryRunStartE2eTest, ::testing::ValuesIn(kDryStartCases),
                         [](const ::testing::TestParamInfo<DryStartCase>& start) { return start.param.label; });

// A run at work holds the message directory: a real run would end at once, and so
// does the dry run, which would otherwise read that run's work half done.
TEST(DryRunOtherRunE2eTest, EndsAsTheRealRunWouldWhereAnotherRunIsAtWork) {
  TempDir dir;
  Bbs bbs;
  bbs.bases.push_back(MakeBase("General", "GENERAL", {Msg("one", fixture::kDeleted), Msg("two")}));
  fixture::WriteBbs(dir.path(), bbs);
  const int held = ::open(dir.Path("MSGS").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  // flock belongs to the open descriptor, so this lock stands against a run that opens the
  // directory for itself. LOCK_NB makes the test fail instead of hanging if the lock cannot be
  // had.
  ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  const DryTreeState before = DrySnapshot(dir.path());
  const e2e::RunOutput dry = e2e::RunVendol(dir.path(), {"=", "--dry-run"});
  // Both runs happen before the descriptor is closed, since closing it releases the lock.
  const e2e::RunOutput real = e2e::RunVendol(dir.path(), {"=", "/L:pack.log"});
  ::close(held);
  EXPECT_EQ(dry.exitCode, 15) << dry.output << dry.errors;
  EXPECT_EQ(real.exitCode, 15) << real.output << real.errors;
  EXPECT_NE(dry.output.find("Another Vendol run is working on this BBS.  Program aborted!"), std::string::npos)
      << dry.output;
  // The holder to be named is this test's own process, which took the lock.
  EXPECT_NE(dry.errors.find("held by another Vendol run (process " + std::to_string(::getpid())), std::string::npos)
      << dry.errors;
  EXPECT_EQ(dry.output.find("Base #"), std::string::npos) << dry.output;
  // Compared after both runs, so the real one must have left the tree alone too, without even
  // creating its pack.log.
  EXPECT_EQ(DrySnapshot(dir.path()), before);
}

// Started as root over a BBS of its user, the dry run takes that user's identity as
// a real run does, and on its way there too it opens nothing for writing.
TEST(DryRunRootE2eTest, OpensNothingForWritingOnItsWayToTheUser) {
  if (const std::string why = fixture::HostUsers::Unavailable(); !why.empty()) GTEST_SKIP() << why;
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  fixture::HostUsers users;
  const fixture::HostUser owner = users.Add("dry");
  ASSERT_NE(owner.uid, 0u);
  TempDir dir;
  Bbs bbs;
  bbs.bases.push_back(MakeBase("General", "GENERAL", {Msg("one", fixture::kDeleted), Msg("two")}));
  fixture::WriteBbs(dir.path(), bbs);
  // The trace is kept outside the BBS directory, and the process id in its name keeps test
  // processes running side by side apart.
  const std::string trace = ::testing::TempDir() + "dry_root_" + std::to_string(::getpid()) + ".trace";
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), owner.uid, owner.gid), 0) << entry.path();
  }
  ASSERT_EQ(::chown(dir.path().c_str(), owner.uid, owner.gid), 0);
  // -f follows child processes and threads as well, and -o keeps the trace out of the error output
  // that is checked below.
  const e2e::RunOutput run =
      e2e::RunVendolUnderStrace(dir.path(), {"-qq", "-f", "-e", "trace=open,openat,openat2", "-o", trace},
                                {"=", "--dry-run"});
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_NE(run.errors.find("started as root: running as user " + owner.name), std::string::npos) << run.errors;
  const std::string calls = ReadFile(trace);
  // Removed before the checks, as its text is already in memory.
  std::filesystem::remove(trace);
  // Shows that the trace recorded the run at all; on an empty trace the search for write flags
  // below would find nothing and pass.
  EXPECT_NE(calls.find("STATUS.DAT"), std::string::npos) << calls;
  for (const char* flag : {"O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC"}) {
    EXPECT_EQ(calls.find(flag), std::string::npos) << flag << " in\n" << calls;
  }
}

}  // namespace
}  // namespace vendol
