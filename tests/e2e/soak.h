#pragma once
// The tries of the live soak (scripts/soak.sh): a base of 20,000 messages, copied
// afresh for every try, packed while nodes use it in one way or another. Each try
// is judged the same way: the node's post is kept in the packed base (exit code 0)
// or in the base left as it was (exit code 11), or it is lost; and the next run
// must then pack the base with the post, or the base is stuck. Each test prints one
// line with its counts, which the soak reads:
//   node P: N tries during D us packs: A packed, B in use, C lost, E stuck; slowest open S us
// and may add more in brackets after it.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "e2e/live_bbs.h"
#include "fixture/node_post.h"

namespace vendol::e2e {

// VENDOL_NODE_TRIES: the tries per pattern; 3 when unset.
int SoakTries();

struct SoakCounts {
  int packed = 0, inUse = 0, lost = 0, stuck = 0;
  int64_t slowestOpen = -1;  // microseconds spent inside a node's open; -1: none opened
};

class SoakTest : public LiveBbsTest {
 protected:
  // Writes the BBS that every try copies and packs a copy of it once, which times a
  // whole run (packMicros_).
  void SetUp() override;

  void FreshBbs() { CopyBbs(pristine_); }
  // A moment drawn evenly from [from, to].
  int64_t Moment(int64_t from, int64_t to) { return std::uniform_int_distribution<int64_t>(from, to)(random_); }
  void CountOpen(int64_t micros) { counts_.slowestOpen = std::max(counts_.slowestOpen, micros); }
  // Judges the try `what` whose run ended with `exitCode` and whose node posted
  // `post`; `details` (what the run wrote, say) goes with a failure.
  void Judge(const std::string& what, int exitCode, const fixture::NodePost& post, const std::string& details);
  // Prints the soak's line for `pattern`, with `more` in brackets after it when
  // given, and expects no post lost and no base stuck.
  void Report(const std::string& pattern, const std::string& more = "");

  const fixture::Base base_ = TextBase("BIG", 20000, 1024);
  Form old_, packed_;
  int64_t packMicros_ = 0;
  const int tries_ = SoakTries();
  SoakCounts counts_;

 private:
  std::mt19937 random_{std::random_device{}()};
  fixture::TempDir pristine_;
};

}  // namespace vendol::e2e
