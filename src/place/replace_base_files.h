#pragma once
// Puts a freshly packed base in place of the old one.
#include "pack/base_files.h"
#include "place/base_lock.h"
#include "place/swap_base_files.h"
#include "platform/files/file_system.h"
#include "platform/process/fault_trap.h"

namespace vendol {

enum class ReplaceOutcome {
  Replaced,          // both files replaced durably; the removal of the old files and
                     // the record is left for the caller to sync (files.directory)
  FailedBeforehand,  // nothing replaced: the base's files are as they were
  BaseChanged,       // nothing replaced: another program changed the base, or has it
                     // open at the swap
  FailedHalfway,     // a rename was made, or its record may still be on disk, and the replace
                     // could not be completed or made durable: the next run finishes it
};

struct ReplaceFailure {
  ReplacedFile file = ReplacedFile::Other;  // the file the failing step acted on
  BaseLeft left = BaseLeft::AsItWas;        // what a FailedHalfway left of the base
  bool permissions = false;  // a new file could not be given the owner, group and mode
                             // of the file it was to replace
  bool openedAsRenamed = false;  // Replaced, but an old file was opened elsewhere as it
                                 // lost its name (rename_base_files.h)
};

// Flushes, syncs and closes the temporary files and lets go of the base's files,
// every step checked; gives the new files the owner, group and mode of the old ones
// (a base whose new files cannot have them is not replaced, so that the BBS can
// still open it); writes the replace record; then, once the base is held again
// (BaseLock::Rehold), found unchanged since it was read, and the temporary names
// still lead to the files written, puts
// each new file under the name of the file its base name leads to, index first
// (swap_base_files.h), makes that durable and removes the old files and the record
// (which sync makes what durable: replace_record.h).
// A base file is never missing. On FailedBeforehand and BaseChanged the temporary
// files are still on disk under their names (the pack removes them as it ends). The fault
// trap's naming of the temporary files ends just before the record is written.
ReplaceOutcome ReplaceBaseFiles(FileSystem& fs, BaseFiles& files, BaseLock& lock, TempFilesAtFault& atFault,
                                ReplaceFailure& failure);

}  // namespace vendol
