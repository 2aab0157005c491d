// Nodes of a DOS BBS posting while Vendol packs their base, through the calls a
// DOS emulator makes (tools/node): holding the files open from before the run,
// opening at a random moment with a region lock on the append range or on a byte
// far past the end, writing without a lock, holding a lock when the run reaches
// the base, and a plain writer. Whatever the moment, no post is lost: the base is
// packed with the post after it (exit code 0) or left as it was with the post
// after it (exit code 11), every old message byte for byte.
//
// VENDOL_NODE_TRIES sets the tries per pattern (scripts/soak.sh asks for 100).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "e2e/live_bbs.h"
#include "e2e/node_process.h"
#include "e2e/run_binary.h"
#include "e2e/tool_binary.h"

namespace vendol::e2e {
namespace {

int Tries() {
  const char* value = std::getenv("VENDOL_NODE_TRIES");
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : 3;
}

struct Counts {
  int packed = 0, inUse = 0, lost = 0;
  int64_t slowestOpen = 0;  // microseconds
};

class PostingNodeE2eTest : public LiveBbsTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // One try: the node posts at `moment` after the run starts (the patterns that
  // open early open first); counts the outcome and fails the test for a lost post.
  void Try(int attempt, int64_t moment, const Form& old, const Form& packed, Counts& counts) {
    const std::string pattern = GetParam();
    const bool early = pattern == "held" || pattern == "lockedstart";
    CopyBbs(pristine_);
    NodeProcess node;
    StartedRun run;
    const std::string text = "posted by a " + pattern + " node, try " + std::to_string(attempt);
    if (!early) run = StartVendol(dir->path(), {"0", "/L:run.log"});
    ASSERT_TRUE(node.Start(pattern, dir->Path("MSGS"), "BIG", moment, text));
    if (early) {
      ASSERT_TRUE(node.WaitReady()) << "try " << attempt;
      run = StartVendol(dir->path(), {"0", "/L:run.log"});
    }
    const NodeResult result = node.Finish();
    const RunOutput output = FinishVendol(run);
    ASSERT_TRUE(result.posted) << "try " << attempt << ": the node did not post: " << result.line;
    counts.slowestOpen = std::max(counts.slowestOpen, result.openBrdMicros);
    fixture::NodePost post{text, result.position};
    const ::testing::AssertionResult kept = PostKept(FormOf("BIG"), old, packed, output.exitCode, post);
    if (!kept) {
      ++counts.lost;
      ADD_FAILURE() << pattern << " try " << attempt << ", node at " << moment << " us after the start ("
                    << result.line << "): " << kept.message() << "\n" << output.output << output.errors;
    } else {
      (output.exitCode == 0 ? counts.packed : counts.inUse)++;
    }
    if (output.exitCode == 11) {
      EXPECT_NE(fixture::ReadFile(dir->Path("run.log")).find("  Error:  Message base is in use.\r\n"), std::string::npos);
    }
    EXPECT_EQ(TempFilesLeft(), std::vector<std::string>{}) << "try " << attempt;
  }

  const fixture::Base base_ = TextBase("BIG", 20000, 1024);
  fixture::TempDir pristine_;
};

TEST_P(PostingNodeE2eTest, NoPostIsLost) {
  if (!std::filesystem::exists(ToolPath("vendol_node"))) GTEST_SKIP() << "vendol_node is not built";
  const Form packed = PackedForm(base_);
  WritePristine(pristine_, {base_});
  CopyBbs(pristine_);
  const Form old = FormOf("BIG");
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(RunVendol(dir->path(), {"0"}).exitCode, 0);
  ASSERT_TRUE(FormOf("BIG") == packed) << "the run did not pack the copy it was started in";
  const auto duration =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  std::mt19937 random(static_cast<unsigned>(std::random_device{}()));
  std::uniform_int_distribution<int64_t> moment(0, duration * 13 / 10);
  Counts counts;
  const int tries = Tries();
  for (int attempt = 0; attempt < tries; ++attempt) {
    Try(attempt, moment(random), old, packed, counts);
    if (HasFatalFailure()) return;
  }
  std::printf("node %s: %d tries during %lld us packs: %d packed, %d in use, %d lost; slowest open %lld us\n",
              GetParam(), tries, static_cast<long long>(duration), counts.packed, counts.inUse, counts.lost,
              static_cast<long long>(counts.slowestOpen));
  EXPECT_EQ(counts.lost, 0);
}

INSTANTIATE_TEST_SUITE_P(Patterns, PostingNodeE2eTest,
                         ::testing::Values("held", "random", "farlock", "denywrite", "lockedstart", "plain"),
                         [](const auto& test) { return std::string(test.param); });

}  // namespace
}  // namespace vendol::e2e
