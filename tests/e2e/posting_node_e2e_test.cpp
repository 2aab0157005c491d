// Nodes of a DOS BBS posting while Vendol packs their base, through the calls a
// DOS emulator makes (tools/node): holding the files open from before the run,
// opening at a random moment with a region lock on the append range or on a byte
// far past the end, writing without a lock, holding a lock when the run reaches
// the base, and a plain writer. Whatever the moment, no post is lost: the base is
// packed with the post after it (exit code 0) or left as it was with the post
// after it (exit code 11), every old message byte for byte, and the next run packs
// it (e2e/soak.h).
//
// VENDOL_NODE_TRIES sets the tries per pattern (scripts/soak.sh asks for 100).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "e2e/node_process.h"
#include "e2e/run_binary.h"
#include "e2e/soak.h"

namespace vendol::e2e {
namespace {

class PostingNodeE2eTest : public SoakTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // One try: the node posts at `moment` after the run starts (the patterns that
  // open early open first).
  void Try(int attempt, int64_t moment) {
    const std::string pattern = GetParam();
    const bool early = pattern == "held" || pattern == "lockedstart";
    FreshBbs();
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
    CountOpen(result.openBrdMicros);
    if (output.exitCode == 11) {
      EXPECT_NE(fixture::ReadFile(dir->Path("run.log")).find("  Error:  Message base is in use.\r\n"), std::string::npos);
    }
    Judge(pattern + " try " + std::to_string(attempt) + ", node at " + std::to_string(moment) +
              " us after the start (" + result.line + ")",
          output.exitCode, fixture::NodePost{text, result.position}, output.output + output.errors);
  }
};

TEST_P(PostingNodeE2eTest, NoPostIsLost) {
  for (int attempt = 0; attempt < tries_; ++attempt) {
    Try(attempt, Moment(0, packMicros_ * 13 / 10));
    if (HasFatalFailure()) return;
  }
  Report(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Patterns, PostingNodeE2eTest,
                         ::testing::Values("held", "random", "farlock", "denywrite", "lockedstart", "plain"),
                         [](const auto& test) { return std::string(test.param); });

}  // namespace
}  // namespace vendol::e2e
