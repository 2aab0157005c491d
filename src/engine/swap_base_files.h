#pragma once
// The step of a replace that puts a base's new files under its names, made safe for
// nodes that hold base files open.
//
// A DOS node in an emulator reaches a base file through an ordinary descriptor. An
// open of a base name that was resolved just before the names changed waits on the
// base lock's lease of the old file, and must not then go on with a file that no
// longer has a name: what it wrote there would be lost. So each new file takes the
// base name by a swap of the two names (the old file keeps the temporary name), and
// while the swap runs a lease that is asked for is not given up:
// - before the swap, a lease already asked for drops the pack; nothing is swapped;
// - after both swaps the old files' leases are asked again: when an open of an old
//   file is waiting, both swaps are undone and made durable before the lease is
//   given up, so the opener goes on with a file under its base name again, and the
//   pack is dropped;
// - the swaps are then made durable with the leases of the old files still held,
//   and checked once more, so an open that resolved the old name before the swap but
//   reached its lease only while the directories were synced is caught as well.
// Only an open whose path was resolved before the swap and that reaches the lease
// check after the last test, past a directory sync, could still miss: the kernel
// takes its lease check microseconds after the path is resolved.
//
// Where a file system cannot swap names, the new files are renamed over the old
// ones after a last test of the leases, and nothing is held back while they are.
#include "engine/base_files.h"
#include "engine/base_lock.h"
#include "platform/file_system.h"

namespace vendol {

enum class SwapOutcome {
  Swapped,          // both base names lead to the new files, durably; the temporary
                    // names hold the old files (or nothing, after renames)
  NotBegun,         // nothing was changed (the cause is kept)
  OpenedElsewhere,  // another program opened the base: nothing is changed, or all was
                    // swapped back, durably
  Halfway,          // a swap or its undoing failed part-way (the cause is kept)
};

SwapOutcome SwapBaseFiles(FileSystem& fs, BaseFiles& files, BaseLock& lock);

}  // namespace vendol
