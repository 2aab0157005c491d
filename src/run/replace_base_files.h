#pragma once
// Puts a freshly packed base in place of the old one.
#include "engine/base_files.h"
#include "platform/file_system.h"

namespace vendol {

enum class ReplaceOutcome {
  Replaced,          // both files replaced and the directory synced
  FailedBeforehand,  // nothing replaced: the base's files are as they were
  FailedHalfway,     // a rename was made, or its record may still be on disk, and the replace
                     // could not be completed or made durable: the next run finishes it
};

struct ReplaceFailure {
  bool inIndex = false;  // the failing step concerned the new index file
};

// Flushes, syncs and closes the temporary files and closes the base's files, every
// step checked; gives the new files the mode (and where permitted the owner) of the
// old ones; then renames each temporary file over its base file, index first, and
// syncs the directory. Each rename replaces a file atomically, so a base file is
// never missing. On FailedBeforehand the temporary files are still on disk (the
// caller discards them).
ReplaceOutcome ReplaceBaseFiles(FileSystem& fs, BaseFiles& files, ReplaceFailure& failure);

}  // namespace vendol
