/*
 * Checks the long options for a dry run and a minimum gain, from recognising them to storing their
 * values. ReadLongOptions fills RunOptions and returns an exit code only when a value is bad,
 * while SelectBases must skip the same arguments, since both get the full list. Complaints go to
 * the console's second sink, notes, apart from normal output.
 */
#include "run/long_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/capturing_console.h"
#include "run/command_line.h"

namespace vendol {
namespace {

TEST(LongOptionsTest, ReadsTheDryRunAndTheMinimumGainInEitherCase) {
  std::string out, notes;
  auto console = MakeCapturingConsole(&out, &notes);
  RunOptions options;
  EXPECT_FALSE(ReadLongOptions({"=", "--DRY-RUN", "--Min-Gain=64"}, options, *console));
  EXPECT_TRUE(options.dryRun);
  EXPECT_EQ(options.minGainKB, 64);
  EXPECT_TRUE(notes.empty());
}

TEST(LongOptionsTest, WithoutThemNothingIsSet) {
  std::string out;
  auto console = MakeCapturingConsole(&out);
  RunOptions options;
  EXPECT_FALSE(ReadLongOptions({"=", "/F"}, options, *console));
  EXPECT_FALSE(options.dryRun);
  // No accepted value is negative, so -1 can mark the option as not given.
  EXPECT_EQ(options.minGainKB, -1);
}

TEST(LongOptionsTest, AMinimumThatIsNoWholeNumberOfKilobytesEndsTheRun) {
  // Signs, suffixes and hexadecimal are refused, although /S: takes "$FF". The largest accepted
  // value is 4194303, because 4194304 KB is exactly 2 to the power of 32 bytes, one more than 32
  // bits can hold.
  for (const char* arg : {"--min-gain=", "--min-gain=-5", "--min-gain=+5", "--min-gain=5k", "--min-gain=$10",
                          "--min-gain=4194304", "--min-gain=99999999"}) {
    std::string out, notes;
    auto console = MakeCapturingConsole(&out, &notes);
    RunOptions options;
    EXPECT_EQ(ReadLongOptions({"=", arg}, options, *console), ExitCode::UnknownOption) << arg;
    EXPECT_NE(notes.find(std::string("invalid ") + arg), std::string::npos) << notes;
  }
  std::string out;
  auto console = MakeCapturingConsole(&out);
  RunOptions options;
  EXPECT_FALSE(ReadLongOptions({"--min-gain=4194303"}, options, *console));
  EXPECT_EQ(options.minGainKB, 4194303);
}

// "--min-gain=64" holds the "=" that selects every base, and "-" of a range.
TEST(LongOptionsTest, TheBaseSelectionPassesThemOver) {
  std::string out, notes;
  auto console = MakeCapturingConsole(&out, &notes);
  BaseSelection selection;
  // Even the bad "--min-gain=x" is skipped without a message, as reporting it is left to
  // ReadLongOptions.
  SelectBases({"3", "--min-gain=64", "--DRY-RUN", "--min-gain=x"}, 10, selection, *console);
  EXPECT_EQ(selection.count(), 1u);
  EXPECT_TRUE(selection.test(3));
  EXPECT_EQ(out, "");
  EXPECT_EQ(notes, "");
}

TEST(LongOptionsTest, OnlyWholeArgumentsAreOptions) {
  EXPECT_TRUE(IsOwnLongOption("--dry-run"));
  EXPECT_TRUE(IsOwnLongOption("--MIN-GAIN=1"));
  // Only the name decides, so a bad value still makes it an own option, whereas extra letters
  // after "--dry-run" do not.
  EXPECT_TRUE(IsOwnLongOption("--min-gain=x"));
  EXPECT_FALSE(IsOwnLongOption("/L:--dry-run"));
  EXPECT_FALSE(IsOwnLongOption("--dry-run2"));
  EXPECT_FALSE(DryRunRequested({"/L:--dry-run", "3"}));
}

}  // namespace
}  // namespace vendol
