// What the sysop is told when the host fails a pack (a disk error at a sync or a
// swap, a full disk, a read-only file system, a limit of the run): the base's line
// names the file and the cause, says what the base is left as and what to do, and
// says "this will not mend itself" only where the next run cannot mend it. The next
// run, with the fault gone, does what the line said. strace makes the faults.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/run_binary.h"
#include "e2e/tmux_session.h"
#include "e2e/tool_binary.h"
#include "fixture/bbs_fixture.h"
#include "fixture/expected_pack.h"

namespace vendol {
namespace {

namespace fs = std::filesystem;
using fixture::Base;
using fixture::ReadFile;

Base PackableBase() {
  return fixture::MakeBase("Big", "BIG", {fixture::Msg("one", fixture::kDeleted), fixture::Msg("two"),
                                          fixture::Msg("three", 0, 1, 0)});
}

// strace options that make the `when`th call of `call` fail with `error` (strace's
// forms: "3", "2+" for the second and every later one).
std::vector<std::string> Inject(const std::string& call, const std::string& error, const std::string& when) {
  return {"-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
          "-e", "inject=" + call + ":error=" + error + ":when=" + when};
}

// The same options, the calls traced only where they reach `path` ({dir} in it
// stands for the BBS's directory).
std::vector<std::string> InjectAt(const std::string& path, const std::string& call, const std::string& error,
                                  const std::string& when) {
  std::vector<std::string> options = Inject(call, error, when);
  options.insert(options.begin() + 4, {"-P", path});
  return options;
}

// `text` with every {dir} made the BBS's directory, as the run shows it.
std::string WithDirectory(std::string text, const std::string& directory) {
  for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}")) {
    text.replace(at, 5, directory);
  }
  return text;
}

// What the base is after the next run.
enum class Next { Packed, AsItWas };

// Whether the line says "this will not mend itself", and how the fault is kept for
// a run that shows it does not: the same injection again, which fails the same call
// and must give the same line; or the fault made for real where the same injection
// no longer stands for it (real_host_fault_e2e_test.cpp: a read-only mount).
enum class Kept { NotSaid, SameInjection, ForReal };

struct HostFaultCase {
  const char* name;
  std::vector<std::string> strace;
  int exitCode;
  std::vector<std::string> said;  // parts of the base's line: file, cause, state, mend
  Kept kept;
  int nextExitCode;               // the next run's, the fault gone
  Next next;
};

class InjectedFaultTest : public ::testing::Test {
 protected:
  std::string Shown(const std::string& relative) const {
    return fs::canonical(dir.path()).string() + "/" + relative;
  }
  fixture::TempDir dir;
};

class HostFaultLineE2eTest : public InjectedFaultTest, public ::testing::WithParamInterface<HostFaultCase> {};

TEST_P(HostFaultLineE2eTest, TheLineTellsWhatHappenedAndTheNextRunDoesWhatItSaid) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const HostFaultCase& row = GetParam();
  const Base base = PackableBase();
  fixture::Bbs bbs;
  bbs.bases = {base};
  fixture::WriteBbs(dir.path(), bbs);
  const std::string mix = ReadFile(dir.Path("MSGS/BIG.MIX")), brd = ReadFile(dir.Path("MSGS/BIG.BRD"));

  std::vector<std::string> strace;
  for (const std::string& option : row.strace) strace.push_back(WithDirectory(option, Shown("")));
  const e2e::RunOutput faulty = e2e::RunVendolUnderStrace(dir.path(), strace, {"0"});
  std::cout << "[ line     ] " << row.name << ": exit " << faulty.exitCode << ": " << faulty.errors;
  EXPECT_EQ(faulty.exitCode, row.exitCode) << faulty.errors;
  for (const std::string& part : row.said) {
    const std::string shown = WithDirectory(part, Shown(""));
    EXPECT_NE(faulty.errors.find(shown), std::string::npos) << "missing: " << shown << "\nin: " << faulty.errors;
  }
  EXPECT_EQ(faulty.errors.find("this will not mend itself") != std::string::npos, row.kept != Kept::NotSaid)
      << faulty.errors;
  EXPECT_EQ(faulty.errors.find("no action needed") != std::string::npos, false) << faulty.errors;

  if (row.kept == Kept::SameInjection) {
    const std::string mixLeft = ReadFile(dir.Path("MSGS/BIG.MIX")), brdLeft = ReadFile(dir.Path("MSGS/BIG.BRD"));
    const e2e::RunOutput kept = e2e::RunVendolUnderStrace(dir.path(), strace, {"0"});
    std::cout << "[ kept     ] " << row.name << ": exit " << kept.exitCode << ": " << kept.errors;
    EXPECT_EQ(kept.exitCode, faulty.exitCode);
    EXPECT_EQ(kept.errors, faulty.errors);
    EXPECT_EQ(ReadFile(dir.Path("MSGS/BIG.MIX")), mixLeft);
    EXPECT_EQ(ReadFile(dir.Path("MSGS/BIG.BRD")), brdLeft);
  }
  const e2e::RunOutput next = e2e::RunVendol(dir.path(), {"0"});
  std::cout << "[ next run ] " << row.name << ": exit " << next.exitCode << ": " << next.errors << "\n";
  EXPECT_EQ(next.exitCode, row.nextExitCode) << next.errors;
  if (row.next == Next::Packed) {
    const fixture::PackedBytes packed = fixture::ExpectedPack(base);
    EXPECT_EQ(ReadFile(dir.Path("MSGS/BIG.MIX")), packed.index);
    EXPECT_EQ(ReadFile(dir.Path("MSGS/BIG.BRD")), packed.text);
  } else {
    EXPECT_EQ(ReadFile(dir.Path("MSGS/BIG.MIX")), mix);
    EXPECT_EQ(ReadFile(dir.Path("MSGS/BIG.BRD")), brd);
  }
  for (const char* left : {"TEMP$$$$.IDX", "TEMP$$$$.MSG", "TEMP$$$$.RPL"}) {
    EXPECT_FALSE(fs::exists(dir.Path(std::string("MSGS/") + left))) << left;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, HostFaultLineE2eTest,
    ::testing::Values(
        HostFaultCase{"SwapOfTheMessageFile",
                      Inject("renameat2", "EIO", "2"),
                      10,
                      {"base #0 \"Big\": putting the packed base in place failed: an I/O error from the disk (",
                       "{dir}MSGS/BIG.BRD: swap: Input/output error)",
                       "the screen and the log say \"Message file is damaged.\", but the base is left as it was",
                       "; check the disk (`dmesg`); then the next run packs it\n"},
                      Kept::NotSaid,
                      0,
                      Next::Packed},
        HostFaultCase{"SyncOfTheReplaceRecord",
                      Inject("fsync", "EIO", "3"),
                      10,
                      {"writing the replace record failed: an I/O error from the disk (",
                       "{dir}MSGS/TEMP$$$$.RPL: sync: Input/output error)", "but the base is left as it was",
                       "; check the disk (`dmesg`); then the next run packs it\n"},
                      Kept::NotSaid,
                      0,
                      Next::Packed},
        HostFaultCase{"SyncOfTheDirectoryAfterTheSwap",
                      Inject("fsync", "EIO", "5"),
                      10,
                      {"syncing the directory failed: an I/O error from the disk (", "{dir}MSGS: sync: Input/output error)",
                       "but the base is packed (its replace left the old files and its record behind)",
                       "; check the disk (`dmesg`); then the next run settles what the replace left before it starts "
                       "any base\n"},
                      Kept::NotSaid,
                      0,
                      Next::Packed},
        HostFaultCase{"SyncAtTheEndOfTheRun",
                      Inject("fsync", "EROFS", "6"),
                      10,
                      {"vendol: syncing the message directory at the end of the run failed: the file system became "
                       "read-only: check `dmesg` (",
                       "{dir}MSGS: sync: Read-only file system); every base packed is in place",
                       "this will not mend itself: mend the file system and mount it read-write again"},
                      Kept::ForReal,
                      0,
                      Next::Packed},
        HostFaultCase{"DiskFullWhileTheMessageFileIsWritten",
                      InjectAt("{dir}MSGS/TEMP$$$$.MSG", "pwrite64", "ENOSPC", "1"),
                      10,
                      {"writing the packed base failed: the disk is full (", "MSGS/TEMP$$$$.MSG: write: No space left",
                       "but the base is left as it was", "; make room on that file system; then the next run packs it\n"},
                      Kept::NotSaid,
                      0,
                      Next::Packed},
        HostFaultCase{"ReadOnlyWhileTheMessageFileIsWritten",
                      InjectAt("{dir}MSGS/TEMP$$$$.MSG", "pwrite64", "EROFS", "1"),
                      10,
                      {"writing the packed base failed: the file system became read-only: check `dmesg` (",
                       "MSGS/TEMP$$$$.MSG: write: Read-only file system", "but the base is left as it was",
                       "; this will not mend itself: mend the file system and mount it read-write again; then the "
                       "next run packs it\n"},
                      Kept::SameInjection,
                      0,
                      Next::Packed},
        HostFaultCase{"FileSizeLimitWhileTheMessageFileIsWritten",
                      InjectAt("{dir}MSGS/TEMP$$$$.MSG", "pwrite64", "EFBIG", "1"),
                      10,
                      {"writing the packed base failed: a file-size limit (ulimit -f) is below the packed base's size (",
                       "MSGS/TEMP$$$$.MSG: write: File too large", "but the base is left as it was",
                       "; this will not mend itself: raise the run's file-size limit (ulimit -f); then the next run "
                       "packs it\n"},
                      Kept::SameInjection,
                      0,
                      Next::Packed},
        HostFaultCase{"DiskFullWhileTheIndexIsWritten",
                      InjectAt("{dir}MSGS/TEMP$$$$.IDX", "write,pwrite64", "ENOSPC", "1"),
                      10,
                      {"writing the packed base failed: the disk is full (", "MSGS/TEMP$$$$.IDX: write: No space left",
                       "the screen and the log say \"Index file is damaged.\", but the base is left as it was",
                       "; make room on that file system; then the next run packs it\n"},
                      Kept::NotSaid,
                      0,
                      Next::Packed},
        HostFaultCase{"ReadOnlyWhileTheIndexIsWritten",
                      InjectAt("{dir}MSGS/TEMP$$$$.IDX", "write,pwrite64", "EROFS", "1"),
                      10,
                      {"writing the packed base failed: the file system became read-only: check `dmesg` (",
                       "MSGS/TEMP$$$$.IDX: write: Read-only file system",
                       "the screen and the log say \"Index file is damaged.\", but the base is left as it was",
                       "; this will not mend itself: mend the file system and mount it read-write again; then the "
                       "next run packs it\n"},
                      Kept::SameInjection,
                      0,
                      Next::Packed},
        HostFaultCase{"TooManyOpenFilesAtTheDirectorySync",
                      Inject("fsync", "EMFILE", "5"),
                      10,
                      {"syncing the directory failed: too many open files (", "{dir}MSGS: sync: Too many open files)",
                       "but the base is packed",
                       "; raise the run's open-file limit (ulimit -n), or close files elsewhere; then the next run "
                       "settles what the replace left before it starts any base\n"},
                      Kept::NotSaid,
                      0,
                      Next::Packed},
        HostFaultCase{"BothTheSecondSwapAndTheSwapBack",
                      Inject("renameat2", "EROFS", "2+"),
                      10,
                      {"putting the packed base in place failed: the file system became read-only: check `dmesg` (",
                       "{dir}MSGS/BIG.BRD: swap: Read-only file system)",
                       "the base is a new .MIX over the old .BRD until the next run settles it from the replace record",
                       "this will not mend itself: mend the file system and mount it read-write again; then the next "
                       "run settles what the replace left before it starts any base\n"},
                      Kept::ForReal,
                      0,
                      Next::Packed},
        // The third look at the open .MIX is the replace's at the old file's owner
        // and mode, which the new one is to take: a disk error there is the index's,
        // as at any other step on it (only a refusal of the user's rights is not).
        HostFaultCase{"StatOfTheIndexDuringTheReplace",
                      InjectAt("{dir}MSGS/BIG.MIX", "statx", "EIO", "3"),
                      10,
                      {"looking at the base's file failed: an I/O error from the disk (",
                       "{dir}MSGS/BIG.MIX: stat: Input/output error)",
                       "the screen and the log say \"Index file is damaged.\", but the base is left as it was",
                       "; check the disk (`dmesg`); then the next run packs it\n"},
                      Kept::NotSaid,
                      0,
                      Next::Packed},
        HostFaultCase{"MountPointAtTheSwap",
                      Inject("renameat2", "EBUSY", "2"),
                      11,
                      {"putting the packed base in place failed: the name cannot be replaced here (a mount point) (",
                       "{dir}MSGS/BIG.BRD: swap: Device or resource busy)",
                       "the screen and the log say \"Unable to create temporary files.\", but the base is left as it was",
                       "this will not mend itself: keep the base's files on the message directory's own file system"},
                      Kept::SameInjection,
                      0,
                      Next::Packed}),
    [](const auto& test) { return std::string(test.param.name); });

// A base of more records than the 16-bit positions can number fails every night:
// its line says so and what to do, and the base is left as it was.
TEST_F(InjectedFaultTest, AnIndexTooLongForItsPositionsSaysWhatToDo) {
  fixture::Bbs bbs;
  bbs.bases = {PackableBase()};
  fixture::WriteBbs(dir.path(), bbs);
  ASSERT_EQ(::truncate(dir.Path("MSGS/BIG.MIX").c_str(), 65536 * 25), 0);  // sparse
  const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
  std::cout << "[ line     ] IndexTooLong: exit " << run.exitCode << ": " << run.errors;
  EXPECT_EQ(run.exitCode, 10);
  EXPECT_EQ(run.errors, "vendol: base #0 \"Big\": Index file is damaged. (" + Shown("MSGS/BIG.MIX") +
                            ": more than 65,535 records); this will not mend itself: the base has more messages "
                            "than its index can number (65,535): have the BBS remove old messages from it until it "
                            "has fewer; the base is left as it was\n");
}

// A look at a file just opened that the disk fails (the log's, here) is told as the
// disk's error, not as a file of another type; the next run opens it.
TEST_F(InjectedFaultTest, ALookAtAnOpenedFileTheDiskFailsIsToldAsTheDisksError) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  fixture::Bbs bbs;
  bbs.bases = {PackableBase()};
  fixture::WriteBbs(dir.path(), bbs);
  fixture::WriteFile(dir.Path("run.log"), "");
  const std::vector<std::string> strace = InjectAt(Shown("run.log"), "fstat,newfstatat", "EIO", "1");
  const e2e::RunOutput faulty = e2e::RunVendolUnderStrace(dir.path(), strace, {"0", "/L:run.log"});
  std::cout << "[ line     ] LookAtTheOpenedLog: exit " << faulty.exitCode << ": " << faulty.errors;
  EXPECT_EQ(faulty.exitCode, 4);
  EXPECT_EQ(faulty.errors, "vendol: " + Shown("run.log") +
                               ": open: Input/output error (an I/O error from the disk); check the disk (`dmesg`); "
                               "then the next run tries again\n");
  const e2e::RunOutput next = e2e::RunVendol(dir.path(), {"0", "/L:run.log"});
  EXPECT_EQ(next.exitCode, 0) << next.errors;
}

// A file bind-mounted over another for a test, taken away at its end whatever the
// test found.
class BindMount final {
 public:
  BindMount(const std::string& source, const std::string& target) : target_(target) {
    mounted_ = ::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
  }
  ~BindMount() { Remove(); }
  BindMount(const BindMount&) = delete;
  BindMount& operator=(const BindMount&) = delete;
  bool mounted() const { return mounted_; }
  bool Remove() {
    if (mounted_) mounted_ = ::umount(target_.c_str()) != 0;
    return !mounted_;
  }

 private:
  std::string target_;
  bool mounted_ = false;
};

// A base file that another file is bind-mounted over (from the same file system, so
// its device is the directory's): the swap is refused, the base fails as one whose
// files cannot be replaced here, and it fails so on every run until the mount goes;
// then the next run packs it.
TEST_F(InjectedFaultTest, ABindMountedBaseFileCannotBeReplacedUntilTheMountGoes) {
  fixture::Bbs bbs;
  const Base base = PackableBase();
  bbs.bases = {base};
  fixture::WriteBbs(dir.path(), bbs);
  const std::string brd = ReadFile(dir.Path("MSGS/BIG.BRD"));
  fixture::WriteFile(dir.Path("BIG.BRD.mounted"), brd);
  BindMount mount(dir.Path("BIG.BRD.mounted"), dir.Path("MSGS/BIG.BRD"));
  if (!mount.mounted()) GTEST_SKIP() << "no bind mount can be made here (needs root)";
  const std::string line = "vendol: base #0 \"Big\": putting the packed base in place failed: the name cannot be "
                           "replaced here (a mount point) (" + Shown("MSGS/BIG.BRD") +
                           ": swap: Device or resource busy); the screen and the log say \"Unable to create temporary "
                           "files.\", but the base is left as it was; this will not mend itself: keep the base's "
                           "files on the message directory's own file system, not mounted over (a bind mount) or on "
                           "another; then the next run packs it\n";
  for (int night = 1; night <= 2; ++night) {
    const e2e::RunOutput run = e2e::RunVendol(dir.path(), {"0"});
    std::cout << "[ line     ] BindMount night " << night << ": exit " << run.exitCode << ": " << run.errors;
    EXPECT_EQ(run.exitCode, 11);
    EXPECT_EQ(run.errors, line);
    EXPECT_EQ(ReadFile(dir.Path("MSGS/BIG.BRD")), brd);
  }
  ASSERT_TRUE(mount.Remove());
  const e2e::RunOutput mended = e2e::RunVendol(dir.path(), {"0"});
  EXPECT_EQ(mended.exitCode, 0) << mended.errors;
  EXPECT_EQ(ReadFile(dir.Path("MSGS/BIG.BRD")), fixture::ExpectedPack(base).text);
}

// Memory that runs out for the packing writer's buffers, under an address-space
// limit (ulimit -v): the line gives the cause, the base is left as it was, and the
// log counts no removed messages for it. The limit at which the writer, and not an
// earlier step, is the one refused depends on the build: the lowest one is searched
// for, upward.
TEST_F(InjectedFaultTest, MemoryRunningOutForThePackingBuffersGivesItsCause) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "a sanitizer cannot run under an address-space limit";
#else
  ASSERT_TRUE(e2e::RunTool("vendol_bigbase", e2e::ShellQuote(dir.path()) + " 20000 2000 30"));
  const std::string mix = ReadFile(dir.Path("MSGS/BIG.MIX"));
  for (rlim_t kb = 9000; kb <= 16000; kb += 250) {
    e2e::StartedRun started = e2e::StartVendol(dir.path(), {"=", "/L:run.log"}, [kb] {
      const rlimit limit{kb * 1024, kb * 1024};
      ::setrlimit(RLIMIT_AS, &limit);
    });
    const e2e::RunOutput run = e2e::FinishVendol(started);
    ASSERT_NE(run.exitCode, 0) << "packed at " << kb << " KB before the writer was refused memory";
    if (run.errors.find("the system refused memory for the packing buffers") == std::string::npos) continue;
    std::cout << "[ line     ] NoMemoryForTheWriter at " << kb << " KB: exit " << run.exitCode << ": " << run.errors;
    EXPECT_EQ(run.exitCode, 9);
    EXPECT_NE(run.errors.find("vendol: base #0 \"Big Base\": Insufficient memory to process index. (the system "
                              "refused memory for the packing buffers); the base is left as it was; free memory, "
                              "or raise the run's memory limit (ulimit -v); then the next run packs it\n"),
              std::string::npos)
        << run.errors;
    EXPECT_EQ(ReadFile(dir.Path("run.log")).find("Removed"), std::string::npos);
    EXPECT_EQ(ReadFile(dir.Path("MSGS/BIG.MIX")), mix);
    return;
  }
  GTEST_SKIP() << "no limit between 9000 and 16000 KB refused the writer alone";
#endif
}

// The log's reduction failing at a step the host fails: its line gives the cause
// and what to do, the log is whole, no copy is left beside it, and the next run
// reduces it.
struct LogFaultCase {
  const char* name;
  std::vector<std::string> strace;
  std::vector<std::string> said;
};

class LogFaultLineE2eTest : public InjectedFaultTest, public ::testing::WithParamInterface<LogFaultCase> {};

TEST_P(LogFaultLineE2eTest, TheLineGivesTheCauseAndTheLogIsWhole) {
  if (::access(e2e::kStrace, X_OK) != 0) GTEST_SKIP() << "strace is not installed";
  const LogFaultCase& row = GetParam();
  fixture::Bbs bbs;
  bbs.bases = {PackableBase()};
  fixture::WriteBbs(dir.path(), bbs);
  const std::vector<std::string> args = {"0", "/L:run.log", "/S:1"};
  const std::string separator(79, '-');
  std::string log;
  for (int record = 0; record < 30; ++record) log += separator + "\r\n" + std::string(150, static_cast<char>('a' + record % 26)) + "\r\n";
  fixture::WriteFile(dir.Path("run.log"), log);
  // Its owner's alone, so that its shortened copy is given its mode.
  fs::permissions(dir.Path("run.log"), fs::perms::owner_read | fs::perms::owner_write);

  std::vector<std::string> strace;
  for (const std::string& option : row.strace) strace.push_back(WithDirectory(option, Shown("")));
  const e2e::RunOutput faulty = e2e::RunVendolUnderStrace(dir.path(), strace, args);
  std::cout << "[ line     ] " << row.name << ": exit " << faulty.exitCode << ": " << faulty.errors;
  EXPECT_EQ(faulty.exitCode, 13) << faulty.errors;
  for (const std::string& part : row.said) {
    const std::string shown = WithDirectory(part, Shown(""));
    EXPECT_NE(faulty.errors.find(shown), std::string::npos) << "missing: " << shown << "\nin: " << faulty.errors;
  }
  EXPECT_FALSE(fs::exists(dir.Path("LOGSIZE.$$$")));
  const std::string after = ReadFile(dir.Path("run.log"));
  // The old log, or the copy that took its name: either begins with records of the old.
  EXPECT_NE(log.find(after.substr(0, 300)), std::string::npos) << after;

  const e2e::RunOutput next = e2e::RunVendol(dir.path(), args);
  std::cout << "[ next run ] " << row.name << ": exit " << next.exitCode << ": " << next.errors << "\n";
  EXPECT_EQ(next.exitCode, 0) << next.errors;
  EXPECT_LE(ReadFile(dir.Path("run.log")).size(), 1024u + 1024u);  // within the limit and this run's lines
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LogFaultLineE2eTest,
    ::testing::Values(
        LogFaultCase{"RenameOnAFullDisk",
                     Inject("rename,renameat,renameat2", "ENOSPC", "1"),
                     {"vendol: {dir}run.log: cannot be reduced to its size limit: the disk is full (",
                      "{dir}run.log: rename: No space left on device); the log is whole",
                      "; make room on that file system; then the next run reduces it\n"}},
        LogFaultCase{"SyncOfItsDirectory",
                     Inject("fsync", "EIO", "2"),
                     {"vendol: {dir}run.log: cannot be reduced to its size limit: an I/O error from the disk (",
                      ": sync: Input/output error); the log is whole",
                      "; check the disk (`dmesg`); then the next run reduces it\n"}},
        LogFaultCase{"WriteOfTheCopyOnAFullDisk",
                     InjectAt("{dir}LOGSIZE.$$$", "write,pwrite64", "ENOSPC", "1"),
                     {"vendol: {dir}run.log: cannot be reduced to its size limit: the disk is full (",
                      "LOGSIZE.$$$: write: No space left on device); the log is whole",
                      "; make room on that file system; then the next run reduces it\n"}},
        LogFaultCase{"PermissionCopyOfTheCopy",
                     InjectAt("{dir}LOGSIZE.$$$", "fchmod", "EIO", "1"),
                     {"vendol: {dir}run.log: cannot be reduced to its size limit: an I/O error from the disk (",
                      "{dir}LOGSIZE.$$$: chmod: Input/output error); the log is whole",
                      "; check the disk (`dmesg`); then the next run reduces it\n"}},
        // The fourth look at the log through a descriptor is the reduction's, as it
        // looks up the file the log's name leads to (the first ones are the open's
        // and the size's).
        LogFaultCase{"LookupOfItsPath",
                     InjectAt("{dir}run.log", "fstat,newfstatat", "EIO", "4"),
                     {"vendol: {dir}run.log: cannot be reduced to its size limit: an I/O error from the disk (",
                      "{dir}run.log: resolve: Input/output error); the log is whole",
                      "; check the disk (`dmesg`); then the next run reduces it\n"}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace vendol
