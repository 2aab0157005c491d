// The host's faults made for real, not injected: the message directory on a small
// file system that fills, one remounted read-only, the run's limit on file size.
// The base's line names the file, the cause, what the base is left as and what to
// do; a next run with the fault kept says the same and leaves the base as it was;
// once the sysop has mended the host, the next run packs the base.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

namespace fs = std::filesystem;
using fixture::ReadFile;

// A tmpfs of its own for the message directory, taken away at the test's end.
class MountedDirectory final {
 public:
  MountedDirectory(const std::string& where, const char* size) : where_(where) {
    fs::create_directories(where);
    // Root's alone, like the directory it stands for (tmpfs would make it 1777).
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, (std::string("mode=0755,size=") + size).c_str()) == 0;
  }
  ~MountedDirectory() {
    if (mounted_) ::umount(where_.c_str());
  }
  MountedDirectory(const MountedDirectory&) = delete;
  MountedDirectory& operator=(const MountedDirectory&) = delete;
  bool mounted() const { return mounted_; }
  // Mounts it again with other options ("ro", "rw", "size=16m").
  bool Remount(const std::string& options) {
    const unsigned long readOnly = options == "ro" ? MS_RDONLY : 0;
    const std::string data = options == "ro" || options == "rw" ? "" : options;
    return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | readOnly, data.c_str()) == 0;
  }

 private:
  std::string where_;
  bool mounted_ = false;
};

enum class Fault {
  FullDisk,       // the message directory's file system too small for the packed base
  ReadOnly,       // the message directory's file system mounted read-only
  FileSizeLimit,  // the run's file-size limit (ulimit -f) below the packed base's size
};

struct RealFaultCase {
  const char* name;
  // strace options for the first run alone, where the host turns faulty during it
  // (the call that fails stands for the moment it turned): the fault is made for
  // real after it. Empty: the fault is there from the first run on.
  std::vector<std::string> turning;
  Fault fault;
  int exitCode;
  std::vector<std::string> said;  // parts of the base's line: file, cause, state, mend
  bool willNotMend;               // the line says "this will not mend itself"
  // Parts of the line of a run with the fault kept; empty: the first run's line.
  std::vector<std::string> keptSaid;
};

// A base whose every index record names the same long message, so that it passes
// the free-space check (twice its files) while its packed form, a copy of the
// message for each record but the first, deleted, is far larger.
constexpr int kRecords = 100;
constexpr size_t kMessageBytes = 30000;
constexpr size_t kRecordBytes = 25;

class RealHostFaultE2eTest : public ::testing::TestWithParam<RealFaultCase> {
 protected:
  std::string Path(const std::string& relative) const { return dir.Path(relative); }
  std::string Shown(const std::string& relative) const { return fs::canonical(dir.path()).string() + "/" + relative; }

  void WriteExpandingBase() {
    fixture::Bbs bbs;
    fixture::Base base = fixture::MakeBase("Big", "BIG", {});
    base.writeFiles = false;
    bbs.bases = {base};
    fixture::WriteBbs(dir.path(), bbs);
    std::string index;
    for (int i = 0; i < kRecords; ++i) {
      index += fixture::IndexRecordBytes(0, -1, {}, 0, {}, i == 0 ? fixture::kDeleted : 0);
    }
    fixture::WriteFile(Path("MSGS/BIG.MIX"), index);
    fixture::WriteFile(Path("MSGS/BIG.BRD"), fixture::HeaderBytes(344, kMessageBytes, 7) + std::string(kMessageBytes, 'x'));
  }

  // A run; with the fault kept, under the file-size limit where the case has one.
  e2e::RunOutput Run(const RealFaultCase& row, bool faultKept) {
    const rlim_t limit = faultKept && row.fault == Fault::FileSizeLimit ? 64 * 1024 : RLIM_INFINITY;
    e2e::StartedRun started = e2e::StartVendol(dir.path(), {"0"}, [limit] {
      const rlimit fileSize{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &fileSize);
    });
    return e2e::FinishVendol(started);
  }

  // Every part of the line is in what the run wrote to standard error.
  void ExpectSaid(const std::vector<std::string>& said, const e2e::RunOutput& run) const {
    for (const std::string& part : said) {
      const std::string shown = part.find("MSGS") == 0 ? Shown(part) : part;
      EXPECT_NE(run.errors.find(shown), std::string::npos) << "missing: " << shown << "\nin: " << run.errors;
    }
  }

  fixture::TempDir dir;
};

TEST_P(RealHostFaultE2eTest, TheLineTellsWhatHappenedAndTheNextRunDoesWhatItSaid) {
  const RealFaultCase& row = GetParam();
  if (!row.turning.empty() && ::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  MountedDirectory msgs(Path("MSGS"), row.fault == Fault::FullDisk ? "256k" : "16m");
  if (row.fault != Fault::FileSizeLimit && !msgs.mounted()) {
    GTEST_SKIP() << "no file system can be mounted here (needs root)";
  }
  WriteExpandingBase();
  const std::string brd = ReadFile(Path("MSGS/BIG.BRD"));
  if (row.fault == Fault::ReadOnly && row.turning.empty()) {
    ASSERT_TRUE(msgs.Remount("ro"));
  }

  const e2e::RunOutput faulty =
      row.turning.empty() ? Run(row, true) : e2e::RunVendolUnderStrace(dir.path(), row.turning, {"0"});
  std::cout << "[ line     ] " << row.name << ": exit " << faulty.exitCode << ": " << faulty.errors;
  EXPECT_EQ(faulty.exitCode, row.exitCode) << faulty.errors;
  ExpectSaid(row.said, faulty);
  EXPECT_EQ(faulty.errors.find("this will not mend itself") != std::string::npos, row.willNotMend) << faulty.errors;

  // The fault kept: the line says so again, and the base stays as the first run
  // left it.
  if (row.fault == Fault::ReadOnly && !row.turning.empty()) {
    ASSERT_TRUE(msgs.Remount("ro"));
  }
  const std::string mixLeft = ReadFile(Path("MSGS/BIG.MIX")), brdLeft = ReadFile(Path("MSGS/BIG.BRD"));
  const e2e::RunOutput kept = Run(row, true);
  std::cout << "[ kept     ] " << row.name << ": exit " << kept.exitCode << ": " << kept.errors;
  if (row.keptSaid.empty()) {
    EXPECT_EQ(kept.exitCode, faulty.exitCode);
    EXPECT_EQ(kept.errors, faulty.errors);
  } else {
    EXPECT_NE(kept.exitCode, 0);
    ExpectSaid(row.keptSaid, kept);
  }
  EXPECT_EQ(ReadFile(Path("MSGS/BIG.MIX")), mixLeft);
  EXPECT_EQ(ReadFile(Path("MSGS/BIG.BRD")), brdLeft);

  // Mended as the line said (room made, mounted read-write again, the limit
  // raised): the next run packs the base, or finds it packed.
  if (row.fault != Fault::FileSizeLimit) {
    ASSERT_TRUE(msgs.Remount(row.fault == Fault::FullDisk ? "size=16m" : "rw"));
  }
  const e2e::RunOutput next = Run(row, false);
  std::cout << "[ next run ] " << row.name << ": exit " << next.exitCode << ": " << next.errors << "\n";
  EXPECT_EQ(next.exitCode, 0) << next.errors;
  EXPECT_EQ(ReadFile(Path("MSGS/BIG.MIX")).size(), (kRecords - 1) * kRecordBytes);
  EXPECT_EQ(ReadFile(Path("MSGS/BIG.BRD")).size(), (kRecords - 1) * brd.size());
  for (const char* left : {"TEMP$$$$.IDX", "TEMP$$$$.MSG", "TEMP$$$$.RPL"}) {
    EXPECT_FALSE(fs::exists(Path(std::string("MSGS/") + left))) << left;
  }
}

// strace options that make every call of `call` from the `from`th on fail with
// `error`.
std::vector<std::string> FailFrom(const std::string& call, const std::string& error, const std::string& from) {
  return {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
          "-e", "inject=" + call + ":error=" + error + ":when=" + from + "+"};
}

constexpr char kReadOnly[] = "the file system became read-only: check `dmesg` (";
constexpr char kRemount[] = "this will not mend itself: mend the file system and mount it read-write again";

INSTANTIATE_TEST_SUITE_P(
    Faults, RealHostFaultE2eTest,
    ::testing::Values(
        RealFaultCase{"DiskFullWhileTheMessageFileIsWritten",
                      {},
                      Fault::FullDisk,
                      10,
                      {"base #0 \"Big\": writing the packed base failed: the disk is full (",
                       "MSGS/TEMP$$$$.MSG: write: No space left on device)",
                       "the screen and the log say \"Message file is damaged.\", but the base is left as it was",
                       "; make room on that file system; then the next run packs it\n"},
                      false,
                      {}},
        RealFaultCase{"ReadOnlyMessageDirectory",
                      {},
                      Fault::ReadOnly,
                      11,
                      {std::string("base #0 \"Big\": opening the base's file failed: ") + kReadOnly,
                       "MSGS/BIG.MIX: open: Read-only file system)",
                       "the screen and the log say \"Unable to create temporary files.\", but the base is left as it "
                       "was",
                       std::string("; ") + kRemount + "; then the next run packs it\n"},
                      true,
                      {}},
        RealFaultCase{"FileSizeLimitBelowThePackedBase",
                      {},
                      Fault::FileSizeLimit,
                      10,
                      {"base #0 \"Big\": writing the packed base failed: a file-size limit (ulimit -f) is below the "
                       "packed base's size (",
                       "MSGS/TEMP$$$$.MSG: write: File too large)",
                       "the screen and the log say \"Message file is damaged.\", but the base is left as it was",
                       "; this will not mend itself: raise the run's file-size limit (ulimit -f); then the next run "
                       "packs it\n"},
                      true,
                      {}},
        RealFaultCase{"TurnsReadOnlyAtTheSecondSwap",
                      FailFrom("renameat2", "EROFS", "2"),
                      Fault::ReadOnly,
                      10,
                      {std::string("putting the packed base in place failed: ") + kReadOnly,
                       "MSGS/BIG.BRD: swap: Read-only file system)",
                       "the base is a new .MIX over the old .BRD until the next run settles it from the replace record",
                       std::string("; ") + kRemount + "; then the next run settles what the replace left"},
                      true,
                      {"MSGS/BIG.MIX: swap back: Read-only file system\n",
                       std::string("\nvendol: the file system became read-only: check `dmesg`; ") + kRemount +
                           "; then the next run finishes the interrupted replace before it starts any base\n"}},
        RealFaultCase{"TurnsReadOnlyAtTheEndOfTheRun",
                      FailFrom("fsync", "EROFS", "6"),
                      Fault::ReadOnly,
                      10,
                      {std::string("vendol: syncing the message directory at the end of the run failed: ") + kReadOnly,
                       "MSGS: sync: Read-only file system); every base packed is in place", kRemount},
                      true,
                      {std::string("opening the base's file failed: ") + kReadOnly,
                       "MSGS/BIG.MIX: open: Read-only file system)", kRemount}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vendol
