#pragma once
// Which process holds a file open, found as the fuser tool of most systems finds it:
// from the descriptors every process lists under /proc.
#include <cstdint>
#include <string>

namespace vendol {

// What is said of a holder that cannot be seen (another user's processes are hidden
// from an ordinary user), or of a file that cannot be examined.
inline constexpr char kUnseenHolder[] = "held open by another program";

// "held open by process 1234 (dosemu2.bin)" for the first other process with a
// descriptor of the file (device, inode); kUnseenHolder when none can be seen.
std::string HolderText(uint64_t device, uint64_t inode);

}  // namespace vendol
