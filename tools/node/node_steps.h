#pragma once
// The steps of a BBS node's post, with the BBS's retry policy.
#include <cstdint>
#include <string>

#include "dos_handle.h"
#include "fixture/node_post.h"

namespace vendol::node {

struct Outcome {
  DosError error = kDone;
  const char* step = "";
  bool ok() const { return error == kDone; }
};

struct Node {
  explicit Node(const std::string& basePath) : brdPath(basePath + ".BRD"), mixPath(basePath + ".MIX") {}

  std::string brdPath, mixPath;
  DosHandle brd, mix;
  vendol::fixture::NodePost post;
  int64_t openBrdMicros = 0, openMixMicros = 0;
  int64_t lockedBrdEnd = -1, lockedMixEnd = -1;  // where the append ranges were locked
  int retries = 0;
};

// How the node guards its appends.
enum class Style {
  kAppendRange,    // locks the bytes it appends (retrying 33), writes, unlocks
  kAlreadyLocked,  // the append ranges were locked at open (LockAppendRanges)
  kFarByte,        // locks one byte far past the end; the writes are checked (retrying 5)
  kChecked,        // no region lock; the writes are checked (retrying 5)
  kPlain,          // a plain Unix writer: no lock and no check
};

Outcome OpenBrd(Node& node);
Outcome OpenBoth(Node& node);
Outcome LockAppendRanges(Node& node);
// Appends the message to the .BRD and its record to the .MIX; node.post.position
// gets where the header went.
Outcome Post(Node& node, Style style);

}  // namespace vendol::node
