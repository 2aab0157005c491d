#pragma once
// Which process holds a file open, found as the fuser tool of most systems finds it:
// from the descriptors every process lists under /proc; and which process holds a
// directory's lock, from the kernel's table of locks.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace vendol {

// What is said of a holder that cannot be seen (another user's processes are hidden
// from an ordinary user), or of a file that cannot be examined.
inline constexpr char kUnseenHolder[] = "held open by another program";

// "held open by process 1234 (dosemu2.bin)" for the first other process with a
// descriptor of the file (device, inode); kUnseenHolder when none can be seen.
std::string HolderText(uint64_t device, uint64_t inode);

// True, with *holder as HolderText says it, when another process that this one may
// see has a descriptor of the file. Processes whose descriptors the system hides
// (another user's, to an ordinary user) are not seen.
bool FindHolder(uint64_t device, uint64_t inode, std::string* holder);

// Every file that another process this one may see has open, (device, inode) to
// its holder as HolderText says it: one pass over /proc for a look at many files.
using OpenFiles = std::map<std::pair<uint64_t, uint64_t>, std::string>;
OpenFiles OpenFilesOfOthers();

// "process 1234 (vendol), stopped" for the process holding a lock taken with flock
// on the directory (device, inode); empty when the table does not show it.
std::string DirectoryLockHolder(uint64_t device, uint64_t inode);

}  // namespace vendol
