// A base whose files are spelled in lower case on a file system that finds names
// without regard to case and cannot swap two names, as exFAT and FAT through FUSE
// behave: the exact-name lookup of "GENERAL.MIX" succeeds on the entry
// "general.mix", and a rename onto "GENERAL.MIX" would respell the entry. The pack
// keeps the names as they were on disk, and the run after a kill between its
// renames puts the base together under them too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "e2e/live_bbs.h"
#include "e2e/program_in_child.h"
#include "fixture/bbs_fixture.h"
#include "platform/files/case_blind.h"
#include "platform/files/dos_path.h"
#include "platform/files/forwarding_file_system.h"
#include "run/program.h"

namespace vendol {
namespace {

// Case-blind names over the real file system; no exchange of names. With
// `killAtRename` the process ends (as a kill would) at that rename, counted from 1.
class CaseBlindFileSystem final : public ForwardingFileSystem {
 public:
  explicit CaseBlindFileSystem(int killAtRename = 0) : killAt_(killAtRename) {}

  IoResult Open(const std::string& path, OpenKind kind, int* fd) override {
    return ForwardingFileSystem::Open(OnDisk(path), kind, fd);
  }
  IoResult Stat(const std::string& path, FileInfo* info) override {
    return ForwardingFileSystem::Stat(OnDisk(path), info);
  }
  IoResult Remove(const std::string& path) override { return ForwardingFileSystem::Remove(OnDisk(path)); }
  // The name keeps the spelling it was looked up by.
  IoResult ResolvePath(const std::string& path, std::string* resolved) override {
    IoResult found = ForwardingFileSystem::ResolvePath(OnDisk(path), resolved);
    if (found && OnDisk(path) != path) *resolved = PathIn(DirectoryOf(*resolved), NameOf(path));
    return found;
  }
  IoResult Rename(const std::string& from, const std::string& to) override {
    if (++renames_ == killAt_) _exit(137);
    // The entry takes the spelling the rename gives it.
    if (const std::string entry = OnDisk(to); entry != to) (void)ForwardingFileSystem::Remove(entry);
    return ForwardingFileSystem::Rename(OnDisk(from), to);
  }
  IoResult Exchange(const std::string& /*a*/, const std::string& b) override {
    return IoResult::System("swap", b, EINVAL, Refusal::NotHere);
  }

 private:
  // The entry a name finds: itself, or the first that differs only in case.
  std::string OnDisk(const std::string& path) {
    FileInfo info;
    if (ForwardingFileSystem::Stat(path, &info) && info.exists) return path;
    std::vector<DirEntry> entries;
    if (!ListDirectory(DirectoryOf(path), &entries)) return path;
    for (const DirEntry& entry : entries) {
      if (SameIgnoringCase(entry.name, NameOf(path))) return PathIn(DirectoryOf(path), entry.name);
    }
    return path;
  }

  int killAt_;
  int renames_ = 0;
};

class CaseBlindE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture::Bbs bbs;
    bbs.bases = {base_};
    fixture::WriteBbs(dir_.path(), bbs);
    for (const auto& [upper, lower] : {std::pair{"GENERAL.MIX", "general.mix"}, {"GENERAL.BRD", "general.brd"}}) {
      ASSERT_EQ(::rename(Msgs(upper).c_str(), Msgs(lower).c_str()), 0);
    }
  }
  int Run(FileSystem& fs, const char* which) {
    return e2e::RunProgramInChild(dir_.path(), fs, &notes_, [which](Platform& platform) {
      _exit(ExitStatus(RunProgram(platform, {which})));
    });
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path("MSGS"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Msgs(const std::string& name) const { return dir_.Path("MSGS/" + name); }
  void ExpectPacked() {
    const e2e::Form packed = e2e::PackedForm(base_);
    EXPECT_EQ(fixture::ReadFile(Msgs("general.mix")), packed.mix);
    EXPECT_EQ(fixture::ReadFile(Msgs("general.brd")), packed.brd);
  }

  const fixture::Base base_ =
      fixture::MakeBase("General", "GENERAL", {fixture::Msg("gone", fixture::kDeleted), fixture::Msg("kept")});
  fixture::TempDir dir_;
  std::string notes_;
};

const std::vector<std::string> kKeptNames{"general.brd", "general.mix"};

TEST_F(CaseBlindE2eTest, APackedBaseKeepsItsFilesNamesAsSpelledOnDisk) {
  CaseBlindFileSystem fs;
  EXPECT_EQ(Run(fs, "0"), 0) << notes_;
  EXPECT_EQ(Names(), kKeptNames);
  ExpectPacked();
}

TEST_F(CaseBlindE2eTest, AKillBetweenTheRenamesIsFinishedUnderTheNamesOnDisk) {
  CaseBlindFileSystem killed(2);
  EXPECT_EQ(Run(killed, "0"), 137) << notes_;
  CaseBlindFileSystem fs;
  EXPECT_EQ(Run(fs, "9"), 0) << notes_;
  EXPECT_EQ(Names(), kKeptNames);
  ExpectPacked();
}

}  // namespace
}  // namespace vendol
