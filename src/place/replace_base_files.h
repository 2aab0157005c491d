#pragma once
// Puts a freshly packed base in place of the old one.
#include "pack/base_files.h"
#include "pack/pack_result.h"
#include "place/base_lock.h"
#include "platform/files/file_system.h"
#include "platform/process/fault_trap.h"

namespace vendol {

// Flushes, syncs and closes the temporary files and lets go of the base's files,
// every step checked; gives the new files the owner, group and mode of the old ones
// (a base whose new files cannot have them is not replaced, so that the BBS can
// still open it); writes the replace record; then, once the base is held again
// (BaseLock::Rehold), found unchanged since it was read, and the temporary names
// still lead to the files written, puts
// each new file under the name of the file its base name leads to, index first
// (swap_base_files.h), makes that durable and removes the old files and the record
// (which sync makes what durable: replace_record.h).
// A base file is never missing. Replaced: both files replaced durably; the removal
// of the old files and the record is left for the caller to sync (files.directory).
// Otherwise the result is made where a step failed (replace_result.h): on all but
// StoppedHalfway nothing was replaced, the base's files are as they were and the
// temporary files are still on disk under their names (the pack removes them as it
// ends). The fault trap's naming of the temporary files ends just before the record
// is written.
PackResult ReplaceBaseFiles(FileSystem& fs, BaseFiles& files, BaseLock& lock, TempFilesAtFault& atFault);

}  // namespace vendol
