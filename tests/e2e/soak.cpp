/*
 * Sets up, judges and reports the tries of the soak tests. SetUp takes the two forms a base may
 * have, old and packed, and times one run; a test then draws its moments from that time. Judge
 * compares the base after a try with both forms and adds to the shared counts, and Report prints
 * those counts and fails the test on a lost post or a stuck base. Judge itself packs the base
 * again, so a try needs a fresh copy before it.
 */
#include "e2e/soak.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "e2e/run_binary.h"
#include "e2e/tool_binary.h"

namespace vendol::e2e {

int SoakTries() {
  // Text that is no number, zero and negative values all give 3: "100" gives 100, "abc" and "0"
  // give 3.
  const char* value = std::getenv("VENDOL_NODE_TRIES");
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 3;
}

void SoakTest::SetUp() {
  if (!std::filesystem::exists(ToolPath("vendol_node"))) GTEST_SKIP() << "vendol_node is not built";
  WritePristine(pristine_, {base_});
  FreshBbs();
  // Read before the run below, which packs this same copy.
  old_ = FormOf("BIG");
  packed_ = PackedForm(base_);
  const auto start = std::chrono::steady_clock::now();
  const RunOutput run = RunVendol(dir->path(), {"0"});
  packMicros_ =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  ASSERT_TRUE(FormOf("BIG") == packed_) << "the run did not pack the copy it was started in";
}

void SoakTest::Judge(const std::string& what, int exitCode, const fixture::NodePost& post,
                     const std::string& details) {
  const Form after = FormOf("BIG");
  const ::testing::AssertionResult kept = PostKept(after, old_, packed_, exitCode, post);
  bool lost = false;
  if (kept) {
    (exitCode == 0 ? counts_.packed : counts_.inUse)++;
  } else if (exitCode != 0 && exitCode != 11) {
    // Nothing says which form the base should have: it is lost only when it is in
    // neither with the post.
    lost = !PostKept(after, old_, packed_, 0, post) && !PostKept(after, old_, packed_, 11, post);
    ADD_FAILURE() << what << ": the run ended " << exitCode << (lost ? ", and the post is lost" : "") << "\n"
                  << details;
  } else {
    lost = true;
    ADD_FAILURE() << what << ": " << kept.message() << "\n" << details;
  }
  if (lost) ++counts_.lost;
  EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{}) << what;

  // The next run packs the base with the post (one already packed is left as it is).
  const RunOutput next = RunVendol(dir->path(), {"0"});
  ::testing::AssertionResult packs = ::testing::AssertionSuccess();
  if (next.exitCode != 0) {
    packs = ::testing::AssertionFailure() << "it ended " << next.exitCode;
  } else if (!lost) {
    packs = PostKept(FormOf("BIG"), old_, packed_, 0, post);
  }
  if (!packs) {
    ++counts_.stuck;
    ADD_FAILURE() << what << ": the next run did not pack the base: " << packs.message() << "\n"
                  << next.output << next.errors;
  }
}

void SoakTest::Report(const std::string& pattern, const std::string& more) {
  std::printf("node %s: %d tries during %lld us packs: %d packed, %d in use, %d lost, %d stuck; slowest open %lld us%s\n",
              pattern.c_str(), tries_, static_cast<long long>(packMicros_), counts_.packed, counts_.inUse,
              counts_.lost, counts_.stuck, static_cast<long long>(counts_.slowestOpen),
              more.empty() ? "" : (" (" + more + ")").c_str());
  // Checked after the printing, so the line with the counts comes out for a failed soak too.
  EXPECT_EQ(counts_.lost, 0);
  EXPECT_EQ(counts_.stuck, 0);
}

}  // namespace vendol::e2e
