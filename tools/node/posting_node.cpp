// A node of a DOS BBS posting a message while Vendol may be packing its base: it
// makes the Linux calls a DOS emulator makes for the node (dos_handle.h), and
// retries as a BBS does: errors 5 and 33 on the same handle every 10 ms for up to
// five seconds, error 32 by opening again.
//
// usage: vendol_node PATTERN MSGS-DIR BASE WAIT-MICROSECONDS [TEXT]
//   held         opens both files at once, says "ready", posts after the wait
//   lockedstart  opens both files and locks their append ranges at once, says
//                "ready", posts after the wait
//   random       after the wait: opens, locks the append ranges, appends, unlocks, closes
//   farlock      the same with a lock on one byte far past the end of each file
//   denywrite    after the wait: opens and appends without a region lock
//   plain        after the wait: opens and appends with plain writes, no lock, no check
//   open         after the wait: opens the .BRD and closes it (for the open-delay bench)
// On success it prints one line:
//   posted position=P open_brd_us=B open_mix_us=M retries=R
// (P: where the message's header went in the .BRD; B, M: microseconds spent inside
// open()), or for `open`: opened open_brd_us=B. On a failure: failed error=E step=S,
// exit code 1.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "dos_handle.h"
#include "fixture/node_post.h"
#include "node_steps.h"

namespace {

using namespace vendol::node;

int Fail(const Outcome& outcome) {
  std::printf("failed error=%d step=%s\n", static_cast<int>(outcome.error), outcome.step);
  return 1;
}

void Ready() {
  std::printf("ready\n");
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s held|lockedstart|random|farlock|denywrite|plain|open MSGS-DIR BASE WAIT-US [TEXT]\n",
                 argv[0]);
    return 2;
  }
  const std::string pattern = argv[1];
  const std::string base = std::string(argv[2]) + "/" + argv[3];
  const auto wait = std::chrono::microseconds(std::atoll(argv[4]));
  Node node(base);
  node.post.text = argc > 5 ? argv[5] : "posted by a node while the base may be packed";
  const bool early = pattern == "held" || pattern == "lockedstart";
  if (early) {
    if (Outcome opened = OpenBoth(node); !opened.ok()) return Fail(opened);
    if (pattern == "lockedstart") {
      if (Outcome locked = LockAppendRanges(node); !locked.ok()) return Fail(locked);
    }
    Ready();
  }
  std::this_thread::sleep_for(wait);
  if (pattern == "open") {
    if (Outcome opened = OpenBrd(node); !opened.ok()) return Fail(opened);
    std::printf("opened open_brd_us=%lld\n", static_cast<long long>(node.openBrdMicros));
    return 0;
  }
  Style style = Style::kAppendRange;
  if (pattern == "lockedstart") style = Style::kAlreadyLocked;
  else if (pattern == "farlock") style = Style::kFarByte;
  else if (pattern == "denywrite") style = Style::kChecked;
  else if (pattern == "plain") style = Style::kPlain;
  else if (pattern != "held" && pattern != "random") return Fail({kOtherFailure, "pattern"});
  if (!early) {
    if (Outcome opened = OpenBoth(node); !opened.ok()) return Fail(opened);
  }
  if (Outcome posted = Post(node, style); !posted.ok()) return Fail(posted);
  node.brd.Close();
  node.mix.Close();
  std::printf("posted position=%lld open_brd_us=%lld open_mix_us=%lld retries=%d\n",
              static_cast<long long>(node.post.position), static_cast<long long>(node.openBrdMicros),
              static_cast<long long>(node.openMixMicros), node.retries);
  return 0;
}
