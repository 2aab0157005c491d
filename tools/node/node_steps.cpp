/*
 * Carries out a node's post on its .BRD and .MIX handles: open, lock if the style asks for it,
 * append to both files, unlock. Each step returns an Outcome, and the first failure ends the
 * sequence with its error and the step's name. State travels in Node: LockAppendRanges records the
 * ends it locked, and the Unlock that closes Post reads them back.
 */
#include "node_steps.h"

#include <chrono>
#include <thread>

namespace vendol::node {
namespace {

using std::chrono::steady_clock;

constexpr auto kRetryEvery = std::chrono::milliseconds(10);
constexpr auto kGiveUpAfter = std::chrono::seconds(5);
constexpr int64_t kFarByte = 1'000'000'000;  // a lock byte far past any base's end

enum class Call { kOpen, kOnHandle };

// Calls `call` again while the BBS would, every 10 ms until it gives up: an open
// refused with error 32 (by opening again), a call on a handle refused with error
// 5 or 33 (on the same handle).
template <typename Attempt>
Outcome Retrying(Node& node, const char* step, Call kind, Attempt call) {
  // The deadline is set once per step, so each open, lock or write has its own five seconds, and a
  // whole post can wait longer than that.
  const auto giveUp = steady_clock::now() + kGiveUpAfter;
  for (;;) {
    const DosError error = call();
    const bool again = kind == Call::kOpen ? error == kSharingViolation
                                           : error == kAccessDenied || error == kLockViolation;
    // The clock is read after the attempt, so a step runs at least once and a timeout returns the
    // last real error.
    if (!again || steady_clock::now() >= giveUp) return {error, step};
    ++node.retries;
    std::this_thread::sleep_for(kRetryEvery);
  }
}

// LockAppendRanges and Unlock both compute this length, so node.post must keep its size between
// them or the unlocked range will differ from the locked one.
int64_t MessageLength(const Node& node) { return vendol::fixture::NodePost::kHeaderSize + node.post.Length(); }
int64_t RecordLength(const Node& node) { return static_cast<int64_t>(node.post.Record().size()); }

Outcome LockFarBytes(Node& node) {
  Outcome locked = Retrying(node, "lock .BRD", Call::kOnHandle, [&] { return node.brd.Lock(kFarByte, 1); });
  if (!locked.ok()) return locked;
  return Retrying(node, "lock .MIX", Call::kOnHandle, [&] { return node.mix.Lock(kFarByte, 1); });
}

// Append styles release the recorded range: with the .BRD locked at 1000 for a 300-byte message,
// bytes 1000 to 1299.
Outcome Unlock(Node& node, Style style) {
  const bool far = style == Style::kFarByte;
  const DosError brd = far ? node.brd.Unlock(kFarByte, 1) : node.brd.Unlock(node.lockedBrdEnd, MessageLength(node));
  if (brd != kDone) return {brd, "unlock .BRD"};
  const DosError mix = far ? node.mix.Unlock(kFarByte, 1) : node.mix.Unlock(node.lockedMixEnd, RecordLength(node));
  return {mix, "unlock .MIX"};
}

}  // namespace

Outcome OpenBrd(Node& node) {
  return Retrying(node, "open .BRD", Call::kOpen, [&] { return node.brd.Open(node.brdPath, &node.openBrdMicros); });
}

Outcome OpenBoth(Node& node) {
  const Outcome brd = OpenBrd(node);
  if (!brd.ok()) return brd;
  return Retrying(node, "open .MIX", Call::kOpen, [&] { return node.mix.Open(node.mixPath, &node.openMixMicros); });
}

Outcome LockAppendRanges(Node& node) {
  if (DosError e = node.brd.SeekEnd(&node.lockedBrdEnd); e != kDone) return {e, "seek .BRD"};
  Outcome locked = Retrying(node, "lock .BRD", Call::kOnHandle,
                            [&] { return node.brd.Lock(node.lockedBrdEnd, MessageLength(node)); });
  if (!locked.ok()) return locked;
  if (DosError e = node.mix.SeekEnd(&node.lockedMixEnd); e != kDone) return {e, "seek .MIX"};
  return Retrying(node, "lock .MIX", Call::kOnHandle,
                  [&] { return node.mix.Lock(node.lockedMixEnd, RecordLength(node)); });
}

Outcome Post(Node& node, Style style) {
  // A default Outcome is ok, so styles that take no lock here pass the check below.
  Outcome locked;
  if (style == Style::kAppendRange) locked = LockAppendRanges(node);
  if (style == Style::kFarByte) locked = LockFarBytes(node);
  if (!locked.ok()) return locked;
  const bool checked = style != Style::kPlain;
  int64_t end = 0;
  if (DosError e = node.brd.SeekEnd(&end); e != kDone) return {e, "seek .BRD"};
  // Set before Message() and Record() are called, so the position is in place for both.
  node.post.position = end;
  const std::string message = node.post.Message();
  Outcome wrote = Retrying(node, "write .BRD", Call::kOnHandle, [&] { return node.brd.Write(message, checked); });
  if (!wrote.ok()) return wrote;
  if (DosError e = node.mix.SeekEnd(&end); e != kDone) return {e, "seek .MIX"};
  const std::string record = node.post.Record();
  wrote = Retrying(node, "write .MIX", Call::kOnHandle, [&] { return node.mix.Write(record, checked); });
  if (!wrote.ok()) return wrote;
  const bool regionLocked = style == Style::kAppendRange || style == Style::kAlreadyLocked || style == Style::kFarByte;
  return regionLocked ? Unlock(node, style) : Outcome{};
}

}  // namespace vendol::node
