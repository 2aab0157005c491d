#pragma once
// The roll-forward record of a replace. Renaming a base's two new files into place
// takes two steps; a crash between them would leave an index and a message file
// that do not belong together. So before the first rename a small record is
// written and synced in the message directory, naming the base's two files; after
// the second rename it is removed. A run that finds the record finishes the
// replace before it starts any base.
//
// The record lies beside the temporary files and names the base's files relative
// to that directory (a base's file name may hold a subdirectory); a name that
// starts at the root or steps out with ".." is never written nor followed.
//
//   VENDOL REPLACE 1
//   <the .MIX file>      (what TEMP$$$$.IDX becomes)
//   <the .BRD file>      (what TEMP$$$$.MSG becomes)
//   END
#include <string>

#include "platform/file_system.h"

namespace vendol {

inline constexpr char kReplaceRecordName[] = "TEMP$$$$.RPL";
inline constexpr char kTempIndexName[] = "TEMP$$$$.IDX";
inline constexpr char kTempTextName[] = "TEMP$$$$.MSG";

struct ReplaceRecord {
  std::string indexName;  // the base's .MIX file, relative to the record's directory
  std::string textName;   // the base's .BRD file, likewise
};

// `name` inside `directory`.
std::string PathIn(const std::string& directory, const std::string& name);
// The name of `path` relative to `directory`; false when it does not lie below it.
bool NameBelow(const std::string& directory, const std::string& path, std::string* name);

// Writes and syncs the record (and its directory). False when any step fails.
bool WriteReplaceRecord(FileSystem& fs, const std::string& directory, const ReplaceRecord& record);
// Removes the record and syncs the directory.
bool RemoveReplaceRecord(FileSystem& fs, const std::string& directory);

enum class RecordState { Absent, Complete, Incomplete, Unreadable };
// Reads the record of a directory. Incomplete: it was cut short while being
// written, so no rename had begun.
RecordState ReadReplaceRecord(FileSystem& fs, const std::string& directory, ReplaceRecord* record);

}  // namespace vendol
