#pragma once
// A node that opens the base during the swap, started through the file-system
// seam. The run is held at the exchange (or, where the seam refuses exchanges as
// FUSE file systems do, the rename) of the name that ends `after` (".MIX": between
// the two swaps; ".BRD": after both), or at the removal of the old file under the
// temporary name that ends `after` (once the swap is durable), until the node's
// first open has asked for a lease. The node then posts a whole message, header and text after the end
// of the .BRD and its record after the end of the .MIX, and keeps both open a
// while; it writes a SwapNodeReport to `report`.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/forwarding_file_system.h"

namespace vendol::e2e {

struct SwapOpen {
  const char* name;
  const char* after;
  // The .BRD first, through a path resolved before the run (so that the open
  // resolves nothing itself and reaches the file the name led to then), the .MIX by
  // name; otherwise the .MIX by name first, then the .BRD.
  bool textFirst;
  // Exchanges refused: the run renames each new file over its base file.
  bool renames = false;
  // How long the node keeps both files open after its post.
  int holdMs = 500;
  // It locks what it appends, waiting for the lock, before it writes it.
  bool locks = false;
  // The .MIX first, through a path resolved before the run, the .BRD by name
  // (textFirst is not looked at).
  bool indexResolved = false;
  // It also marks the first record of the .MIX deleted, as a node that deletes a
  // message does.
  bool marksFirst = false;
  // Held at the removal of the old file (`after`: the temporary name's end), not
  // at an exchange or rename.
  bool atRemoval = false;
};

inline constexpr SwapOpen kIndexFirstBetweenTheSwaps{"IndexFirstBetweenTheSwaps", ".MIX", false};
inline constexpr SwapOpen kResolvedTextAfterBothSwaps{"ResolvedTextAfterBothSwaps", ".BRD", true};
inline constexpr SwapOpen kIndexFirstBetweenTheRenames{"IndexFirstBetweenTheRenames", ".MIX", false, true};
inline constexpr SwapOpen kTextFirstBetweenTheRenames{"TextFirstBetweenTheRenames", ".MIX", true, true};
inline constexpr SwapOpen kResolvedTextAfterBothRenames{"ResolvedTextAfterBothRenames", ".BRD", true, true};
inline constexpr SwapOpen kResolvedTextHeldAfterBothRenames{"ResolvedTextHeldAfterBothRenames", ".BRD", true, true,
                                                            2000};
inline constexpr SwapOpen kResolvedTextLockedAfterBothRenames{"ResolvedTextLockedAfterBothRenames", ".BRD", true,
                                                              true, 500, true};
inline constexpr SwapOpen kResolvedIndexAfterBothRenames{"ResolvedIndexAfterBothRenames", ".BRD", false, true, 500,
                                                         false, true};
inline constexpr SwapOpen kResolvedIndexMarkedAfterBothRenames{
    "ResolvedIndexMarkedAfterBothRenames", ".BRD", false, true, 500, false, true, true};

// An open of the old file that comes after the swap is durable, through the
// descriptor of a lookup made before it (as a file server that opens what its
// lookup found only later does).
inline constexpr SwapOpen kResolvedTextAtTheRemoval{"ResolvedTextAtTheRemoval", ".MSG", true, false, 500, false,
                                                    false, false, true};
inline constexpr SwapOpen kResolvedIndexAtTheRemoval{"ResolvedIndexAtTheRemoval", ".IDX", false, false, 500, false,
                                                     true, false, true};
inline constexpr SwapOpen kResolvedTextHeldAtTheRemoval{"ResolvedTextHeldAtTheRemoval", ".MSG", true, false, 2000,
                                                        false, false, false, true};
inline constexpr SwapOpen kResolvedIndexMarkedAtTheRemoval{"ResolvedIndexMarkedAtTheRemoval", ".IDX", false, false,
                                                           500, false, true, true, true};

struct SwapNodeReport {
  int64_t position = -1;    // where the post's header went in the .BRD
  int64_t openMicros = -1;  // the longer of its two opens
};

// Runs the program (`vendol 0`) in a child in `directory` on the real file system
// with a node during the swap of `base` (its path without extension) that posts
// `text`. Returns the run's exit code, or 100 + the node's when the node failed;
// *report is what the node wrote (position -1: nothing); *notes, when given, what the
// run wrote to standard error.
int RunWithNodeDuringSwap(const std::string& directory, const SwapOpen& open, const std::string& base,
                          const std::string& text, SwapNodeReport* report, std::string* notes = nullptr);

class NodeDuringSwap final : public ForwardingFileSystem {
 public:
  // oldPathFd: an O_PATH descriptor of the .BRD (of the .MIX where the index is
  // resolved) opened before the run.
  NodeDuringSwap(const SwapOpen& open, std::string base, int oldPathFd, int report, std::string text)
      : open_(open), base_(std::move(base)), pathFd_(oldPathFd), report_(report), text_(std::move(text)) {}

  IoResult TakeLease(int fd, Lease* lease) override;
  IoResult Exchange(const std::string& a, const std::string& b) override;
  IoResult Rename(const std::string& from, const std::string& to) override;
  IoResult Remove(const std::string& path) override;
  // The node's exit code: 0 when it opened both files and wrote its post; -1 when it
  // never started.
  int WaitForNode();

 private:
  void StartNode();
  void WaitForLeaseRequest();
  // After the step that put a new file under `to`.
  void StartNodeAfter(const std::string& to);

  SwapOpen open_;
  std::string base_;
  int pathFd_, report_;
  std::string text_;
  pid_t node_ = -1;
  std::vector<int> leased_;
};

}  // namespace vendol::e2e
