/*
 * Checks the case-blind wildcard match by itself, then the search that applies it to a real
 * directory and returns the matching files with their sizes.
 */
#include "platform/files/file_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixture/bbs_fixture.h"
#include "platform/files/posix_file_system.h"

namespace vendol {
namespace {

// A star may stand for nothing, as with the empty name, while a question mark needs one character,
// so A?C refuses ac.
TEST(WildcardTest, Matches) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"GENERAL.*", "general.mix", true}, {"GENERAL.*", "GENERAL.BRD", true}, {"GENERAL.*", "GENERALX.MIX", false},
      {"*.LOG", "pack.log", true},        {"A?C", "abc", true},                {"A?C", "ac", false},
      {"pack.log", "PACK.LOG", true},     {"*", "", true},                     {"a*b*c", "axxbyyc", true},
  };
  for (const Case& c : cases) EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(SearchFilesTest, RegularFilesInNameOrderWithSizes) {
  fixture::TempDir dir;
  fixture::WriteFile(dir.Path("GEN.MIX"), std::string(50, 'm'));
  fixture::WriteFile(dir.Path("GEN.BRD"), std::string(700, 'b'));
  fixture::WriteFile(dir.Path("OTHER.MIX"), "");
  std::filesystem::create_directory(dir.Path("GEN.DIR"));
  PosixFileSystem fs;
  std::vector<FoundEntry> found;
  // GEN.DIR fits the pattern too but is a directory, so two entries remain, BRD before MIX.
  ASSERT_TRUE(SearchFiles(fs, dir.path() + "\\gen.*", &found));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "GEN.BRD");
  EXPECT_EQ(found[0].size, 700);
  EXPECT_EQ(found[1].size, 50);
  // A directory that can't be listed is a failure, not an empty result.
  EXPECT_FALSE(SearchFiles(fs, dir.Path("nodir/*.*"), &found));
}

}  // namespace
}  // namespace vendol
