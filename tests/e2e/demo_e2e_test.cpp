// The demo BBS travels: generated from a relative directory name and copied
// elsewhere, the copy packs its own bases and leaves the original's alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "e2e/run_binary.h"
#include "e2e/tool_binary.h"
#include "fixture/bbs_fixture.h"

namespace vendol {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // path below the root -> bytes

Files ReadTree(const fs::path& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), root).string()] = fixture::ReadFile(entry.path());
  }
  return files;
}

int FilesThatDiffer(const Files& a, const Files& b) {
  int differing = 0;
  for (const auto& [path, bytes] : a) {
    const auto other = b.find(path);
    if (other == b.end() || other->second != bytes) ++differing;
  }
  return differing;
}

TEST(DemoE2eTest, ACopyOfTheDemoPacksItsOwnBasesAndLeavesTheOriginalAlone) {
  fixture::TempDir here;
  fixture::TempDir elsewhere;
  ASSERT_TRUE(e2e::RunTool("vendol_demo", "demo", here.path())) << "vendol_demo must be built next to vendol";
  const fs::path original = here.Path("demo");
  const Files before = ReadTree(original);
  ASSERT_FALSE(before.empty());
  const fs::path copy = elsewhere.Path("copy");
  fs::copy(original, copy, fs::copy_options::recursive);

  const e2e::RunOutput run = e2e::RunVendol(copy.string(), {"=", "/F"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadTree(original), before) << "the original changed";
  const Files packedCopy = ReadTree(copy);
  EXPECT_GT(FilesThatDiffer(packedCopy, before), 0) << "the copy packed nothing";

  // The original, packed where it was made, ends up byte for byte as its copy did.
  const e2e::RunOutput own = e2e::RunVendol(original.string(), {"=", "/F"});
  EXPECT_EQ(own.exitCode, 0) << own.output;
  EXPECT_EQ(FilesThatDiffer(packedCopy, ReadTree(original)), 0);
}

// The demo on a DOS drive: its STATUS.DAT names C:, so the bases are found only
// with the drive mapped, and a copy of the drive with the variable pointed at the
// copy packs the copy alone.
TEST(DemoE2eTest, TheDosDemoPacksWhereItsDriveVariableLeads) {
  fixture::TempDir here;
  ASSERT_TRUE(e2e::RunTool("vendol_demo", "--dos drive", here.path())) << "vendol_demo must be built next to vendol";
  const fs::path drive = here.Path("drive");
  const Files before = ReadTree(drive);
  const e2e::RunOutput unmapped = e2e::RunVendol((drive / "BBS").string(), {"=", "/F"});
  EXPECT_EQ(unmapped.exitCode, 5) << unmapped.output;
  EXPECT_NE(unmapped.errors.find("VENDOL_DRIVE_C is not set"), std::string::npos) << unmapped.errors;

  const fs::path copy = here.Path("drive-try");
  fs::copy(drive, copy, fs::copy_options::recursive);
  const std::string mapped = copy.string();
  e2e::StartedRun started = e2e::StartVendol((copy / "BBS").string(), {"=", "/F"},
                                             [&mapped] { ::setenv("VENDOL_DRIVE_C", mapped.c_str(), 1); });
  const e2e::RunOutput run = e2e::FinishVendol(started);
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(ReadTree(drive), before) << "the original drive changed";
  EXPECT_GT(FilesThatDiffer(ReadTree(copy), before), 0) << "the copy packed nothing";
}

}  // namespace
}  // namespace vendol
