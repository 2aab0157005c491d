/*
 * Checks that a kept directory listing stays equal to the real directory while reading it as
 * seldom as possible. Calls go from the kept listings through a counter to the real file system. A
 * scene lists its directory once when built, so the count starts at 1, and a test then changes
 * names either through the kept listings or behind their back. It compares the result with a
 * listing taken straight from disk and checks the count.
 */
#include "platform/files/kept_listings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fixture/bbs_fixture.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

// Counts the listings that reach the real directory.
class CountingListings final : public ForwardingFileSystem {
 public:
  explicit CountingListings(FileSystem& inner) : ForwardingFileSystem(inner) {}
  IoResult ListDirectory(const std::string& dir, std::vector<DirEntry>* entries) override {
    ++reads;
    return inner().ListDirectory(dir, entries);
  }
  int reads = 0;
};

// name:kind for every entry, in name order, to compare listings by.
std::vector<std::string> Described(std::vector<DirEntry> entries) {
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) {
    // The kind is part of the text because a swap of a file and a directory leaves the names alone
    // and changes only what they stand for.
    names.push_back(entry.name + (entry.isDirectory ? ":dir" : entry.isRegular ? ":file" : ":other"));
  }
  // A directory promises no order of its entries, so both sides are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  return names;
}

// A message directory of one base and a subdirectory, listed through the kept
// listings once.
struct Scene {
  Scene() {
    fixture::WriteFile(dir.Path("B000.MIX"), "i");
    fixture::WriteFile(dir.Path("B000.BRD"), "t");
    std::filesystem::create_directory(dir.Path("SUB"));
    (void)Kept();
  }
  std::vector<std::string> Kept() {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(kept.ListDirectory(dir.path(), &entries));
    return Described(entries);
  }
  // Asks the real file system directly, so this look doesn't add to the count.
  std::vector<std::string> OnDisk() {
    std::vector<DirEntry> entries;
    EXPECT_TRUE(real.ListDirectory(dir.path(), &entries));
    return Described(entries);
  }

  // The order of these members matters: counted refers to real and kept refers to counted, and all
  // are built before the constructor's body uses them.
  fixture::TempDir dir;
  PosixFileSystem real;
  CountingListings counted{real};
  KeptListings kept{counted};
};

bool CreateFresh(FileSystem& fs, const std::string& path, OpenKind kind = OpenKind::CreateFresh) {
  int fd = -1;
  const bool made = fs.Open(path, kind, &fd).ok();
  return made && fs.Close(fd).ok();
}

TEST(KeptListingsTest, AnUnchangedDirectoryIsReadOnce) {
  Scene scene;
  EXPECT_EQ(scene.Kept(), scene.OnDisk());
  EXPECT_EQ(scene.Kept(), scene.OnDisk());
  // The one read is the scene's own; the two calls above added none.
  EXPECT_EQ(scene.counted.reads, 1);
}

TEST(KeptListingsTest, ItsOwnChangesOfNamesKeepTheListingTrueWithoutReadingAgain) {
  using Change = std::function<bool(FileSystem&, const fixture::TempDir&)>;
  struct Case {
    const char* what;
    Change change;
  };
  // The cases that land on an existing name must not list it twice: after the rename over,
  // B000.BRD appears once and B000.MIX is gone.
  const Case cases[] = {
      {"create", [](FileSystem& fs, const fixture::TempDir& d) { return CreateFresh(fs, d.Path("TEMP$$$$.MSG")); }},
      {"create over", [](FileSystem& fs, const fixture::TempDir& d) { return CreateFresh(fs, d.Path("B000.BRD")); }},
      {"create the run's own", [](FileSystem& fs, const fixture::TempDir& d) {
         return CreateFresh(fs, d.Path("TEMP$$$$.RPL"), OpenKind::CreatePrivate);
       }},
      {"remove", [](FileSystem& fs, const fixture::TempDir& d) { return fs.Remove(d.Path("B000.MIX")).ok(); }},
      {"rename", [](FileSystem& fs, const fixture::TempDir& d) {
         return fs.Rename(d.Path("B000.MIX"), d.Path("b000.mix")).ok();
       }},
      {"rename over", [](FileSystem& fs, const fixture::TempDir& d) {
         return fs.Rename(d.Path("B000.MIX"), d.Path("B000.BRD")).ok();
       }},
      {"swap", [](FileSystem& fs, const fixture::TempDir& d) {
         return fs.Exchange(d.Path("B000.MIX"), d.Path("SUB")).ok();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case, so the count is 1 again and no change carries over.
    Scene scene;
    ASSERT_TRUE(c.change(scene.kept, scene.dir));
    EXPECT_EQ(scene.Kept(), scene.OnDisk());
    EXPECT_EQ(scene.counted.reads, 1);
  }
}

TEST(KeptListingsTest, AChangeByAnotherProgramIsReadAgain) {
  Scene scene;
  // Written past the kept listings, which have to notice it from the directory itself.
  fixture::WriteFile(scene.dir.Path("B000.BAK"), "old");
  EXPECT_EQ(scene.Kept(), scene.OnDisk());
  EXPECT_EQ(scene.counted.reads, 2);
  // Nor does its own change after another's hide the other's.
  std::filesystem::remove(scene.dir.Path("B000.BAK"));
  // The removal just before went unseen by the kept listings. If this create merely added its name
  // and took the listing as current, B000.BAK would still be in it; hence the third read.
  ASSERT_TRUE(CreateFresh(scene.kept, scene.dir.Path("TEMP$$$$.IDX")));
  EXPECT_EQ(scene.Kept(), scene.OnDisk());
  EXPECT_EQ(scene.counted.reads, 3);
}

TEST(KeptListingsTest, AFailedChangeLeavesTheListingToTheDirectory) {
  Scene scene;
  EXPECT_FALSE(scene.kept.Remove(scene.dir.Path("NOSUCH.MIX")));
  // The target exists, so a listing updated in spite of the failure would lose or repeat B000.MIX.
  EXPECT_FALSE(scene.kept.Rename(scene.dir.Path("NOSUCH.MIX"), scene.dir.Path("B000.MIX")));
  EXPECT_EQ(scene.Kept(), scene.OnDisk());
  EXPECT_EQ(scene.counted.reads, 1);
}

}  // namespace
}  // namespace vendol
