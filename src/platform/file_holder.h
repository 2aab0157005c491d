#pragma once
// Which process holds a file open, found as the fuser tool of most systems finds it:
// from the descriptors every process lists under /proc.
#include <cstdint>
#include <string>

namespace vendol {

// "held open by process 1234 (dosemu2.bin)" for the first other process with a
// descriptor of the file (device, inode); "held open by another program" when none
// can be seen (another user's processes are hidden from an ordinary user).
std::string HolderText(uint64_t device, uint64_t inode);

}  // namespace vendol
