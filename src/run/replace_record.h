#pragma once
// The roll-forward record of a replace. Renaming a base's two new files into place
// takes two steps; a crash between them would leave an index and a message file
// that do not belong together. So before the first rename a small record is
// written and synced beside the temporary files, naming the files the two renames
// replace and the sizes of the temporary files; after the second rename it is
// removed. A run that finds the record finishes the replace before it starts any
// base, but only when the temporary files are still the ones the record describes
// and the files it names are a base's.
//
//   VENDOL REPLACE 2
//   <the .MIX file>        (what TEMP$$$$.IDX becomes; absolute, links resolved)
//   <the .BRD file>        (what TEMP$$$$.MSG becomes; likewise)
//   <size of TEMP$$$$.IDX in bytes>
//   <size of TEMP$$$$.MSG in bytes>
//   END
#include <cstdint>
#include <string>

#include "engine/base_files.h"
#include "platform/file_system.h"

namespace vendol {

struct ReplaceRecord {
  std::string indexPath;  // the base's .MIX file as the rename reaches it
  std::string textPath;   // the base's .BRD file, likewise
  int64_t indexSize = 0;  // of TEMP$$$$.IDX
  int64_t textSize = 0;   // of TEMP$$$$.MSG
};

// Writes and syncs the record (and its directory). False when any step fails.
bool WriteReplaceRecord(FileSystem& fs, const std::string& directory, const ReplaceRecord& record);
// Removes the record and syncs the directory.
bool RemoveReplaceRecord(FileSystem& fs, const std::string& directory);
// The last step of a replace, once the renames onto indexPath and textPath are
// made: both their directories are synced, so the renames survive a crash, and only
// then the record goes. False, with the cause kept, when a step fails; the record
// then stays for the next run.
bool CompleteReplace(FileSystem& fs, const std::string& directory, const std::string& indexPath,
                     const std::string& textPath);

enum class RecordState { Absent, Complete, Incomplete, Unreadable };
// Reads the record of a directory. Incomplete: it was cut short while being
// written, so no rename had begun. Unreadable: it cannot be read, or it is not a
// record this program wrote.
RecordState ReadReplaceRecord(FileSystem& fs, const std::string& directory, ReplaceRecord* record);

}  // namespace vendol
