// A run whose leases are refused, with a node that opens the base by its names at
// the last moment before the swap: after the run's last look for holders, and
// before the names move. Nothing makes such a node wait but the run's locks, so it
// waits on them with both files open and writes as soon as they are let go. Seen
// holding the old files once both swaps are made, it has them undone: its post
// lands in the base left as it was (exit code 11) or in the base packed once the
// run takes it up again (0), never in a file that no longer has a base name.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <string>

#include "e2e/node_process.h"
#include "e2e/program_in_child.h"
#include "e2e/soak.h"
#include "platform/files/forwarding_file_system.h"
#include "run/program.h"

namespace vendol::e2e {
namespace {

// Refuses every lease, as the system does for a run by a user who does not own the
// files, and holds the run at its first swap until the test lets it go on.
class HeldAtTheSwap final : public ForwardingFileSystem {
 public:
  HeldAtTheSwap(int ask, int go) : ask_(ask), go_(go) {}

  IoResult TakeLease(int /*fd*/, Lease* /*lease*/) override {
    return IoResult::System("lease", "", EACCES, Refusal::NotHere);
  }
  IoResult Exchange(const std::string& a, const std::string& b) override {
    if (!asked_) {
      asked_ = true;
      char byte = 1;
      if (::write(ask_, &byte, 1) == 1) (void)!::read(go_, &byte, 1);
    }
    return ForwardingFileSystem::Exchange(a, b);
  }

 private:
  int ask_, go_;
  bool asked_ = false;
};

// True once `fd` has a byte to read, within a minute.
bool Readable(int fd) {
  pollfd ready{fd, POLLIN, 0};
  return ::poll(&ready, 1, 60000) == 1;
}

class OpenAtSwapE2eTest : public SoakTest {};

TEST_F(OpenAtSwapE2eTest, WithoutLeasesANodeThatOpensJustBeforeTheSwapLosesNoPost) {
  FreshBbs();
  int ask[2], go[2];
  ASSERT_EQ(::pipe(ask), 0);
  ASSERT_EQ(::pipe(go), 0);
  HeldAtTheSwap files(ask[1], go[0]);
  std::future<int> run = std::async(std::launch::async, [&] {
    return RunProgramInChild(dir->path(), files, nullptr,
                             [](Platform& platform) { _exit(ExitStatus(RunProgram(platform, {"0"}))); });
  });
  ASSERT_TRUE(Readable(ask[0])) << "the run never came to its swap";
  const std::string text = "posted as the base was swapped";
  NodeProcess node;
  ASSERT_TRUE(node.Start("held", dir->Path("MSGS"), "BIG", 0, text));
  ASSERT_TRUE(node.WaitReady()) << "the node did not open the base";
  char byte = 1;
  ASSERT_EQ(::write(go[1], &byte, 1), 1);
  const int code = run.get();
  const NodeResult result = node.Finish();
  for (int fd : {ask[0], ask[1], go[0], go[1]}) ::close(fd);
  ASSERT_TRUE(result.posted) << "the node did not post: " << result.line;
  Judge("a node opening the base just before the swap (" + result.line + ")", code,
        fixture::NodePost{text, result.position}, "");
  EXPECT_EQ(counts_.lost, 0);
}

}  // namespace
}  // namespace vendol::e2e
