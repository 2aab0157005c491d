#pragma once
// What must hold before a base is packed: both its files are there, the disk has
// room for the pack, and the base is held against other programs.
#include <string>

#include "pack/pack_context.h"
#include "place/base_lock.h"
#include "platform/files/file_system.h"

namespace vendol {

// The base of context.files, whose paths are set. False: the base failed early
// (its error, cause and exit code in context.report) and nothing was read.
bool HoldBase(PackContext& context, BaseLock& lock);

// Whether the file system of the message directory has room to pack a base.
// basePath is the message directory followed by the base's file name, without an
// extension (DOS spelling); directory is the message directory as the base's names
// mapped it (BasePaths::directory), where the temporary files are written. The pack
// needs twice the combined size of the first two files that match basePath + ".*";
// true when strictly more bytes than that are free. Free space that cannot be read
// counts as -1 bytes. Records nothing.
bool CheckFreeSpace(FileSystem& fs, const std::string& basePath, const std::string& directory);

}  // namespace vendol
